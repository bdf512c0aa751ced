#!/usr/bin/env bash
# The real application under a virtual X server with its settings folders on small memory
# file systems that fill up. (a) The window's file: the player's settings are saved, the
# disk is filled but for one page, and the player presses ">" twice. (b) The language
# file, shared with another program that keeps a long value in it: one page left, and the
# player presses the language button. Each time the file stays whole and unchanged, the
# error output says once that it cannot be saved, and once there is room again the change
# reaches the file whole with every other key, and that is said. (c) The window's file on a
# full disk at the quit: the quit says that the changes are lost.
#
# Mounting needs root: elsewhere the script skips (status 77).
#
#   tests/ui/standalone_full_disk.sh <application> <control_map tool>
set -euo pipefail
APP="$1"
cd "$(dirname "$0")/../.."
script=standalone_full_disk
source scripts/app_under_xvfb.sh
control_map="$2"
[ -x "$app" ] || fail "no application at $app"
[ -x "$control_map" ] || fail "no control_map tool at $control_map"
if [ "$(id -u)" -ne 0 ]; then
    echo "$script: skipped: mounting a small file system needs root"
    exit 77
fi

mounts=()
unmount_all()
{
    for m in "${mounts[@]}"; do umount -l "$m" 2> /dev/null || true; done
}
trap 'unmount_all; cleanup' EXIT

read_controls
start_xvfb

# A 64 KiB memory file system at the folder given.
small_disk()
{
    mkdir -p "$1"
    mount -t tmpfs -o size=64k tmpfs "$1" || fail "could not mount a small file system at $1"
    mounts+=("$1")
}

# Fills the file system at the folder given until one page (4 KiB) is left.
fill_but_one_page()
{
    local free
    free=$(df -B1 --output=avail "$1" | tail -n1)
    [ "$free" -gt 4096 ] && dd if=/dev/zero of="$1/filler" bs=4096 count=$(((free - 4096) / 4096)) 2> /dev/null
    true
}

# The file parses as XML, as the next start's reader needs.
whole_xml()
{
    python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])' "$1" 2> /dev/null
}

# Waits up to the seconds given for the error output to hold the text.
said_within()
{
    for _ in $(seq $(($1 * 10))); do grep -qF "$2" "$work/app.log" && return 0; sleep 0.1; done
    return 1
}

count_said() { grep -cF "$1" "$work/app.log" || true; }

# (a) The window's own settings file.
window_folder="$work/home/.config"
window_file="$window_folder/SLINGREV.settings"
small_disk "$window_folder"
launch_app
sleep 1.5
click_control nextButton
for _ in $(seq 40); do [ -s "$window_file" ] && break; sleep 0.1; done
sleep 1.5
whole_xml "$window_file" || fail "(a) the first save is not whole"
before=$(md5sum < "$window_file")
[ "$(stat -c %s "$window_file")" -gt 4096 ] || fail "(a) the settings file is too small to show a cut"
fill_but_one_page "$window_folder"
click_control nextButton
sleep 0.3
click_control nextButton
said_within 6 "cannot be saved to $window_file" || fail "(a) the full disk was not said on the error output"
sleep 4
[ "$(md5sum < "$window_file")" = "$before" ] || fail "(a) the settings file changed on a full disk (cut to $(stat -c %s "$window_file") bytes?)"
[ "$(count_said "cannot be saved to $window_file")" -eq 1 ] || fail "(a) the failure was said more than once"
rm -f "$window_folder/filler"
said_within 8 "saved to $window_file again" || fail "(a) the change did not reach the file once there was room"
whole_xml "$window_file" || fail "(a) the save after the full disk is not whole"
[ "$(md5sum < "$window_file")" != "$before" ] || fail "(a) the change never reached the file"
kill -TERM "$app_pid"
wait "$app_pid" 2> /dev/null || true
app_pid=""

# (b) The language file, with another program's long value beside the choice.
language_folder="$work/config/Krumelstad"
language_file="$language_folder/GJUTERIBODEN.settings"
small_disk "$language_folder"
sibling=$(head -c 4500 /dev/zero | tr '\0' 'x')
printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n  <VALUE name="sibling" val="%s"/>\n  <VALUE name="sprak" val="sv"/>\n</PROPERTIES>\n' \
    "$sibling" > "$language_file"
: > "$work/app.log"
launch_app
sleep 1.5
before=$(md5sum < "$language_file")
fill_but_one_page "$language_folder"
click_control languageButton
said_within 6 "cannot be saved to $language_file" || fail "(b) the full disk was not said on the error output"
sleep 2
[ "$(md5sum < "$language_file")" = "$before" ] || fail "(b) the language file changed on a full disk (cut to $(stat -c %s "$language_file") bytes?)"
rm -f "$language_folder/filler"
said_within 8 "saved to $language_file again" || fail "(b) the choice did not reach the file once there was room"
whole_xml "$language_file" || fail "(b) the language file is not whole"
grep -q 'name="sprak" val="en"' "$language_file" || fail "(b) the language file does not hold the new choice"
grep -qF "val=\"$sibling\"" "$language_file" || fail "(b) the other program's value was lost"
kill -TERM "$app_pid"
wait "$app_pid" 2> /dev/null || true
app_pid=""

# (c) A quit while the window's file cannot be written: the error output says at the quit,
# once, that the changes since the last save are lost, and why.
: > "$work/app.log"
launch_app
sleep 1.5
fill_but_one_page "$window_folder"
click_control nextButton
said_within 6 "cannot be saved to $window_file" || fail "(c) the full disk was not said on the error output"
kill -TERM "$app_pid"
wait "$app_pid" 2> /dev/null || true
app_pid=""
[ "$(count_said "could not be saved to $window_file before the quit (No space left on device)")" -eq 1 ] \
    || fail "(c) the quit did not say once that the changes to $window_file are lost: $(cat "$work/app.log")"

echo "ok: on a full disk both settings files stay whole and unchanged, the failure is said once, the change arrives once there is room, and a quit says what is lost"
