#!/usr/bin/env bash
# The real application under a virtual X server keeps what the player set on its settings
# files. (a) The window's file and the language file are symbolic links into another
# folder, as a dotfile manager keeps them: the player presses ">" twice and the language
# button; both names are still links, and the files they point to hold the changes.
# (b) The window's file is private (mode 0600): after ">" it is still 0600.
# (c) "~/.config" is a link to "store/conf", and the window's file in it a link to
# "../SLINGREV.settings": the system resolves that to ~/store/SLINGREV.settings. ">" twice
# and a quit reach that file; a file of the player's own at ~/SLINGREV.settings (where ".."
# taken as text would lead) stays byte for byte, and so does an old file there named as a
# save's leftover, while one beside the linked file goes. (d) The window's file a link into
# a loop of links: the saves fail and are said, the quit says the changes are lost, and
# every link stays.
#
#   tests/ui/standalone_keeps_file.sh <application> <control_map tool>
set -euo pipefail
APP="$1"
cd "$(dirname "$0")/../.."
script=standalone_keeps_file
source scripts/app_under_xvfb.sh
start_with_tools "$2"

window_file="$work/home/.config/SLINGREV.settings"
language_file="$work/config/Krumelstad/GJUTERIBODEN.settings"
dotfiles="$work/dotfiles"
mkdir -p "$dotfiles" "$(dirname "$language_file")"

# Waits up to the seconds given for the file's content to differ from the checksum given.
changed_within()
{
    for _ in $(seq $(($1 * 10))); do
        [ -f "$2" ] && [ "$(md5sum < "$2")" != "$3" ] && return 0
        sleep 0.1
    done
    return 1
}

quit_app()
{
    kill -TERM "$app_pid"
    wait "$app_pid" 2> /dev/null || true
    app_pid=""
}

# A first session makes the window's file.
launch_app
sleep 1.5
click_control nextButton
changed_within 8 "$window_file" "" || fail "the first session did not save the window's file"
quit_app

# (a) Both files moved into the dotfiles folder and linked back.
mv "$window_file" "$dotfiles/window.settings"
ln -s "$dotfiles/window.settings" "$window_file"
printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n  <VALUE name="sprak" val="sv"/>\n</PROPERTIES>\n' \
    > "$dotfiles/language.settings"
ln -s ../../dotfiles/language.settings "$language_file"
window_before=$(md5sum < "$dotfiles/window.settings")
language_before=$(md5sum < "$dotfiles/language.settings")
launch_app
sleep 1.5
click_control nextButton
sleep 0.3
click_control nextButton
changed_within 8 "$dotfiles/window.settings" "$window_before" \
    || fail "(a) the change did not reach the file the window's link points to"
click_control languageButton
changed_within 8 "$dotfiles/language.settings" "$language_before" \
    || fail "(a) the language choice did not reach the file the language link points to"
quit_app
[ -L "$window_file" ] || fail "(a) the window's settings file is no longer a link"
[ -L "$language_file" ] || fail "(a) the language file is no longer a link"
grep -q 'name="sprak" val="en"' "$dotfiles/language.settings" || fail "(a) the linked language file does not hold the choice"
grep -q 'name="filterState"' "$dotfiles/window.settings" || fail "(a) the linked window file does not hold the sound"
[ -z "$(find "$work/home/.config" "$(dirname "$language_file")" "$dotfiles" -name '*_temp*')" ] \
    || fail "(a) a temporary file was left"

# (b) The window's file a private plain file again.
rm "$window_file"
cp "$dotfiles/window.settings" "$window_file"
chmod 600 "$window_file"
window_before=$(md5sum < "$window_file")
launch_app
sleep 1.5
click_control nextButton
changed_within 8 "$window_file" "$window_before" || fail "(b) the change did not reach the private window file"
quit_app
[ ! -L "$window_file" ] || fail "(b) the window's file became a link"
mode=$(stat -c %a "$window_file")
[ "$mode" = 600 ] || fail "(b) the private window file is now mode $mode"

# (c) The window's file a link up from a linked folder.
home="$work/home"
store="$home/store"
mkdir -p "$store/conf"
mv "$window_file" "$store/SLINGREV.settings"
rm -r "$home/.config"
ln -s store/conf "$home/.config"
ln -s ../SLINGREV.settings "$window_file"
printf 'the player'"'"'s own notes\n' > "$home/SLINGREV.settings"
cp "$home/SLINGREV.settings" "$work/notes"
for leftover in "$home/SLINGREV_temp1a2b.settings" "$store/SLINGREV_temp3c4d.settings"; do
    printf '<PROPERTIES>' > "$leftover"
    touch -d '2 hours ago' "$leftover"
done
window_before=$(md5sum < "$store/SLINGREV.settings")
launch_app
sleep 1.5
click_control nextButton
sleep 0.3
click_control nextButton
changed_within 8 "$store/SLINGREV.settings" "$window_before" \
    || fail "(c) the change did not reach the file the link resolves to: $(cat "$work/app.log")"
quit_app
[ -L "$window_file" ] || fail "(c) the window's settings file is no longer a link"
grep -q 'name="filterState"' "$store/SLINGREV.settings" || fail "(c) the linked window file does not hold the sound"
cmp -s "$work/notes" "$home/SLINGREV.settings" || fail "(c) the player's own ~/SLINGREV.settings was changed"
[ -e "$home/SLINGREV_temp1a2b.settings" ] || fail "(c) the start removed a file of the player's beside ~/SLINGREV.settings"
[ ! -e "$store/SLINGREV_temp3c4d.settings" ] || fail "(c) the old leftover beside the linked file is still there"
[ -z "$(find "$home" -name '*_temp*' ! -name SLINGREV_temp1a2b.settings)" ] || fail "(c) a temporary file was left"

# (d) The window's file a link into a loop of links: no save can land, so each is said
# with the system's reason, the quit says the changes are lost, and the links stay.
rm "$window_file"
ln -s loopB "$store/conf/loopA"
ln -s loopA "$store/conf/loopB"
ln -s loopA "$window_file"
: > "$work/app.log"
launch_app
sleep 1.5
click_control nextButton
sleep 0.3
click_control nextButton
sleep 3
kill -TERM "$app_pid"
status=0
wait "$app_pid" 2> /dev/null || status=$?
app_pid=""
[ "$status" = 0 ] || fail "(d) the application ended with status $status: $(cat "$work/app.log")"
for link in "$window_file" "$store/conf/loopA" "$store/conf/loopB"; do
    [ -L "$link" ] || fail "(d) $link is no longer a link"
done
grep -q "Too many levels of symbolic links" "$work/app.log" || fail "(d) the failed save was not said: $(cat "$work/app.log")"
grep -q "are lost" "$work/app.log" || fail "(d) the quit did not say the changes are lost: $(cat "$work/app.log")"
[ -z "$(find "$store/conf" -name '*_temp*')" ] || fail "(d) a temporary file was left"

echo "ok: linked settings files stay links and their targets, as the system resolves them, get the changes; a private file stays 0600; a loop of links stays and its failed saves are said"
