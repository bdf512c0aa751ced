#!/usr/bin/env bash
# The standalone application started with a damaged settings file in place, and with a
# player's settings file in place while the settings trial itself meets trouble.
#
# (a) Files on which JUCE's reader loops for ever or crashes (also the shared language
#     file), stored sounds whose length JUCE's decoder would trust (it aborts on them, or
#     asks for gigabytes), a value whose save would grow past the trial's write limit, a
#     sparse 50 GB file, and two hostile files in turn. Each time it must show its window
#     within seconds, keep the file whole beside it (never over an earlier copy) and say
#     so on its error output.
# (b) A player's settings file (one the application wrote, plus the key "marker", which
#     JUCE keeps on every rewrite) with a full or read-only scratch folder, a trial
#     program that cannot run or is missing, SIGCHLD ignored, a machine so busy that the
#     trial takes seconds, and a start killed during its trial. Each time the marker must
#     still be in the settings file and the error output must say what happened: the
#     file is either read (and written again at the quit) or, when the trial cannot
#     judge it, left byte for byte as it was.
# (c) A window place near the integer limits: the window must open whole on the screen.
# The cases that mount small file systems need root and are skipped elsewhere. Needs an
# X display.
set -uo pipefail
app="$1"
control_map="${2:-}"
[ -x "$app" ] || { echo "no application at $app" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "no X display (run under xvfb-run)" >&2; exit 1; }
trial="$(dirname "$app")/slingrev-settings-trial"
source "$(dirname "$0")/../../scripts/common.sh"

work=$(mktemp -d)
pid=""
busy=()
mounts=()
cleanup()
{
    [ -n "$pid" ] && kill -9 "$pid" 2> /dev/null && wait "$pid" 2> /dev/null
    for b in "${busy[@]}"; do kill "$b" 2> /dev/null; done
    for m in "${mounts[@]}"; do umount -l "$m" 2> /dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; cat "$work/err.log" >&2; exit 1; }
root=false
[ "$(id -u)" -eq 0 ] && root=true
skipped() { echo "skipped (needs root): $*"; }

window_file="$work/home/.config/SLINGREV.settings"
language_file="$work/config/Krumelstad/GJUTERIBODEN.settings"

# Fresh settings folders and error output.
fresh()
{
    rm -rf "$work/home" "$work/config"
    mkdir -p "$work/home/.config" "$work/config/Krumelstad"
    : > "$work/err.log"
}

# launch [env arguments ...] [-- wrapper ...]: starts the application ($bin, default the
# one under test) with this run's settings folders, the env arguments first (-u NAME or
# NAME=value) and the wrapper around it (each part execs the next, so $pid is the
# application's).
bin="$app"
launch()
{
    local envs=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do envs+=("$1"); shift; done
    [ "${1:-}" = "--" ] && shift
    "$@" env "${envs[@]}" HOME="$work/home" XDG_CONFIG_HOME="$work/config" JACK_NO_START_SERVER=1 "$bin" \
        > /dev/null 2>> "$work/err.log" &
    pid=$!
    started=$SECONDS
}

# Waits for the window (at most the seconds given, default 30) and sets `window`.
window_shows()
{
    wait_for_window "${1:-30}" "$pid" || fail "$what: $window_wait_failure"
}

# Quits as a logout does: the settings are saved on the way out.
quit()
{
    kill -TERM "$pid"
    wait "$pid" 2> /dev/null
    pid=""
}

said() { grep -qF -- "$1" "$work/err.log"; }
has_marker() { grep -q 'name="marker" val="PLAYER"' "$1"; }
no_copies() { ! ls "$window_file".damaged* "$language_file".damaged* > /dev/null 2>&1; }

player()
{
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '' '<PROPERTIES>' \
        '  <VALUE name="windowX" val="120"/>' '  <VALUE name="windowY" val="80"/>' \
        '  <VALUE name="marker" val="PLAYER"/>' '</PROPERTIES>' > "$window_file"
}

# A memory file system of the size given (KiB) at the folder given, optionally filled.
small_disk()
{
    mkdir -p "$1"
    mount -t tmpfs -o size="$2"k tmpfs "$1" || fail "could not mount a file system at $1"
    mounts+=("$1")
    [ "${3:-}" = full ] && dd if=/dev/zero of="$1/filler" bs=4096 2> /dev/null
    true
}

# The player's file was read and written again by this start: the marker is there, and so
# is the sound the application stores at its quit.
read_and_kept()
{
    has_marker "$window_file" || fail "$what: the player's marker is gone from the settings file"
    grep -q 'name="filterState"' "$window_file" || fail "$what: the settings were not read and saved"
    no_copies || fail "$what: a settings file was set aside"
    if said "could not be"; then fail "$what: a settings file was said to be unreadable"; fi
}

# The player's file was neither read nor written: byte for byte as before.
left_as_it_was()
{
    cmp -s "$window_file" "$work/player.copy" || fail "$what: the player's file changed"
    no_copies || fail "$what: a settings file was set aside"
}

# ---- (a) hostile files: set aside whole, and said --------------------------------------

# start_with <file to damage: window|language> <content>
start_with()
{
    local which="$1" damaged="$2" file
    what="$which: ${damaged:0:80}"
    fresh
    case "$which" in
        window) file="$window_file" ;;
        language) file="$language_file" ;;
    esac
    printf '%s' "$damaged" > "$file"
    launch
    window_shows 45
    # The trial's CPU budget is 3 s (12 s in a sanitizer build), taking longer on the clock
    # on a busy machine, but never past the 30 s backstop; and the start itself some more.
    [ $((SECONDS - started)) -le 40 ] || fail "$what: the window took $((SECONDS - started)) s"
    [ "$(cat "$file.damaged" 2> /dev/null)" = "$damaged" ] \
        || fail "$what: the damaged file was not kept as $(basename "$file").damaged"
    said "$(basename "$file") could not be read (" && said "; it is kept as $file.damaged" \
        || fail "$what: the application did not say that it set the file aside"
    quit
}

# start_placed <windowX> <windowY>: the window's own file holding only that place, nothing
# in it damaged. JUCE's window and its display lookups add sizes to the stored place: near
# the integer limits the sums would overflow (the sanitizer build stops at the first).
# The window must open whole on the screen, and the file stay where it is.
start_placed()
{
    local x="$1" y="$2" file="$work/home/.config/SLINGREV.settings" window
    rm -rf "$work/home" "$work/config"
    mkdir -p "$work/home/.config" "$work/config"
    printf '<PROPERTIES><VALUE name="windowX" val="%s"/><VALUE name="windowY" val="%s"/></PROPERTIES>' "$x" "$y" > "$file"

    env HOME="$work/home" XDG_CONFIG_HOME="$work/config" JACK_NO_START_SERVER=1 "$app" > /dev/null 2> "$work/err.log" &
    pid=$!
    wait_for_window 30 "$pid" || fail "stored at ($x, $y): $window_wait_failure"
    eval "$(xdotool getdisplaygeometry --shell)"
    local screen_w=$WIDTH screen_h=$HEIGHT whole=""
    # The window is moved onto the screen once its frame and editor have their size.
    for _ in $(seq 50); do
        eval "$(xdotool getwindowgeometry --shell "$window")"
        if [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$screen_w" ] && [ $((Y + HEIGHT)) -le "$screen_h" ]; then
            whole=1
            break
        fi
        sleep 0.1
    done
    [ -n "$whole" ] || fail "stored at ($x, $y): the window ${WIDTH}x${HEIGHT} opened at ($X, $Y), not whole on the ${screen_w}x${screen_h} screen"
    [ ! -e "$file.damaged" ] || fail "stored at ($x, $y): the file was set aside"
    kill "$pid"
    wait "$pid" 2> /dev/null
    pid=""
}

for place in "2147483647 2147483647" "2147483000 2147483000" "-2147483648 -2147483648" "2147483647 -2147483648"; do
    read -r wx wy <<< "$place"
    start_placed "$wx" "$wy"
done

start_with window '<PROPERTIES><?x?>t</PROPERTIES>'
for sound in '-1.A' '3000000000.AAAA' '2000000000.AAAA'; do
    start_with window "<PROPERTIES><VALUE name=\"filterState\" val=\"$sound\"/></PROPERTIES>"
done
# A reference beyond Unicode before an instruction: JUCE's reader loops at every start.
start_with window '<PROPERTIES><VALUE name="audioSetup" val="&lt;a&gt;&#x400031;&lt;?p?&gt;t&lt;/a&gt;"/></PROPERTIES>'
start_with language '<PROPERTIES><VALUE name="k" val="&lt;a&gt;&#x400031;&lt;?p?&gt;t&lt;/a&gt;"/></PROPERTIES>'
start_with language '<PROPERTIES><VALUE name="k"><a>t<b><c/></b></a></VALUE></PROPERTIES>'

# A value nested 7,000 deep: 49 KB that JUCE would save as 98 MB. Set aside at first
# sight, before anything is written, in either file.
deep="<PROPERTIES><VALUE name=\"other\">$(printf '<a>%.0s' $(seq 7000))$(printf '</a>%.0s' $(seq 7000))</VALUE></PROPERTIES>"
# (A sanitizer build's larger stack frames give out before, in JUCE's reader: refused all
# the same.)
sanitized=false
ldd "$app" 2> /dev/null | grep -q 'lib[at]san' && sanitized=true
for which in window language; do
    start_with "$which" "$deep"
    said "could not be read (what the application would save from it grows past 64 MiB)" \
        || { $sanitized && said "could not be read (JUCE aborted on it"; } \
        || fail "$what: the application did not say why"
done

# Two hostile files in turn: the second gets a copy of its own, the first copy stays.
what="two hostile files in turn"
fresh
printf '%s' '<PROPERTIES>&#x' > "$window_file"
launch
window_shows
quit
printf '%s' '<PROPERTIES><?x?>t</PROPERTIES>' > "$window_file"
launch
window_shows
quit
[ "$(cat "$window_file.damaged")" = '<PROPERTIES>&#x' ] || fail "$what: the first copy was replaced"
[ "$(cat "$window_file.damaged-2")" = '<PROPERTIES><?x?>t</PROPERTIES>' ] || fail "$what: the second was not kept"
said "; it is kept as $window_file.damaged-2" || fail "$what: the second copy was not said"

# A sparse 50 GB settings file: the child reads it where it lies, never copying it into
# the memory-backed scratch folder, which stays empty but for a probe of a page.
what="sparse 50 GB file"
if $root; then
    fresh
    small_disk "$work/run-sparse" 16384
    printf '<PROPERTIES>' > "$window_file"
    truncate -s 50G "$window_file"
    launch XDG_RUNTIME_DIR="$work/run-sparse"
    most=0
    scratch_use()
    {
        local used
        used=$(df -B1 --output=used "$work/run-sparse" | tail -n1)
        [ "$used" -le "$most" ] || most=$used
    }
    window_wait_between=scratch_use window_shows 30
    [ "$most" -le 65536 ] || fail "$what: the scratch folder took $most bytes"
    [ "$(stat -c %s "$window_file.damaged" 2> /dev/null)" = $((50 << 30)) ] || fail "$what: the file was not kept whole"
    said "could not be read (JUCE aborted on it" || fail "$what: the application did not say why"
    quit
else
    skipped "$what"
fi

# ---- (b) the player's file, while the trial meets trouble -----------------------------

# A full runtime folder, twice: the trial takes its scratch elsewhere.
what="full runtime folder"
if $root; then
    fresh
    player
    small_disk "$work/run-full" 64 full
    for _ in 1 2; do
        launch XDG_RUNTIME_DIR="$work/run-full"
        window_shows
        quit
    done
    read_and_kept
    # ... and a full /dev/shm with XDG_RUNTIME_DIR unset: the temporary folder then.
    what="full /dev/shm"
    fresh
    player
    for _ in 1 2; do
        launch -u XDG_RUNTIME_DIR -- unshare -m sh -c \
            'mount -t tmpfs -o size=64k tmpfs /dev/shm && dd if=/dev/zero of=/dev/shm/f bs=4096 2> /dev/null; exec "$@"' sh
        window_shows
        quit
    done
    read_and_kept
    # No room anywhere: not judged, left as it was, and said.
    what="no room for a scratch folder anywhere"
    fresh
    player
    cp "$window_file" "$work/player.copy"
    small_disk "$work/tmp-full" 64 full
    for _ in 1 2; do
        launch XDG_RUNTIME_DIR="$work/run-full" TMPDIR="$work/tmp-full" -- unshare -m sh -c \
            'mount -t tmpfs -o size=64k tmpfs /dev/shm && dd if=/dev/zero of=/dev/shm/f bs=4096 2> /dev/null; exec "$@"' sh
        window_shows
        quit
    done
    left_as_it_was
    said "SLINGREV.settings could not be judged (no room for its scratch folder in $work/run-full, /dev/shm, $work/tmp-full)" \
        || fail "$what: the application did not say why"
else
    skipped "full scratch folders"
fi

# A read-only runtime folder and a read-only /dev/shm (the superuser's permissions
# ignore the folder's own): the temporary folder then.
what="read-only runtime folder and /dev/shm"
fresh
player
mkdir -p "$work/run-ro"
if $root; then
    launch XDG_RUNTIME_DIR="$work/run-ro" -- unshare -m sh -c \
        'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && mount --bind /dev/shm /dev/shm && mount -o remount,bind,ro /dev/shm && exec "$@"' \
        "$work/run-ro"
else
    chmod 500 "$work/run-ro"
    launch XDG_RUNTIME_DIR="$work/run-ro"
fi
window_shows
quit
read_and_kept

# SIGCHLD ignored, as some launchers leave it (inherited across exec).
what="SIGCHLD ignored"
fresh
player
launch -- perl -e '$SIG{CHLD} = "IGNORE"; exec @ARGV or die'
window_shows
quit
read_and_kept

# An installed application beside a trial program that cannot run (the dynamic loader
# ends with 127 when a library is missing or too old), twice; then with none beside it:
# never one from elsewhere.
mkdir -p "$work/installed"
cp "$app" "$work/installed/SLINGREV"
printf '#!/bin/sh\nexit 127\n' > "$work/installed/slingrev-settings-trial"
chmod +x "$work/installed/slingrev-settings-trial"
bin="$work/installed/SLINGREV"
what="trial program that cannot run"
fresh
player
cp "$window_file" "$work/player.copy"
for _ in 1 2; do
    launch
    window_shows
    quit
done
left_as_it_was
said "SLINGREV.settings could not be judged (the trial program could not run (status 127)); it is left as it is" \
    || fail "$what: the application did not say why"
if said "beside the application"; then fail "$what: it asked whether the program is beside the application"; fi
what="no trial program beside the application"
rm "$work/installed/slingrev-settings-trial"
fresh
player
launch
window_shows
quit
left_as_it_was
said "SLINGREV.settings could not be judged (there is no trial program at $work/installed/slingrev-settings-trial)" \
    || fail "$what: the application did not say why"

# A start killed during its trial (a stand-in that takes its time) leaves its scratch
# folder; the next start removes it.
what="a start killed during its trial"
printf '#!/bin/sh\nexec sleep 5\n' > "$work/installed/slingrev-settings-trial"
chmod +x "$work/installed/slingrev-settings-trial"
fresh
player
mkdir -p "$work/run-kill"
launch XDG_RUNTIME_DIR="$work/run-kill"
killed=$pid
for _ in $(seq 100); do ls "$work/run-kill" | grep -q "^slingrev-trial-$killed-" && break; sleep 0.05; done
ls "$work/run-kill" | grep -q "^slingrev-trial-$killed-" || fail "$what: no trial folder appeared"
kill -9 "$pid"
wait "$pid" 2> /dev/null
pid=""
bin="$app"
launch XDG_RUNTIME_DIR="$work/run-kill"
window_shows
if ls "$work/run-kill" | grep -q "^slingrev-trial-"; then fail "$what: the killed start's trial folder is still there"; fi
quit
read_and_kept

# The largest stored sound the application accepts (a state block at its 4 MiB limit) on a
# machine so busy that the trial takes seconds on the clock: its verdict is an idle one's.
what="largest stored sound on a busy machine"
fresh
player
python3 - "$window_file" << 'EOF'
import sys
size = (4 << 20) + 9
sound = str(size) + "." + "." * ((size * 8 + 5) // 6)
with open(sys.argv[1]) as f:
    text = f.read()
with open(sys.argv[1], "w") as f:
    f.write(text.replace("</PROPERTIES>", '  <VALUE name="filterState" val="' + sound + '"/>\n</PROPERTIES>'))
EOF
# Three busy loops on its core and a lower priority leave it a few per cent of the core
# (a sanitizer build, several times slower, gets one loop and half the core).
core=$(taskset -cp $$ | sed 's/.*: //; s/[,-].*//')
loops=3 niceness=10
$sanitized && loops=1 niceness=0
for _ in $(seq "$loops"); do
    taskset -c "$core" sh -c 'while :; do :; done' &
    busy+=($!)
done
launch -- taskset -c "$core" nice -n "$niceness"
window_shows 120
echo "$what: the window showed after $((SECONDS - started)) s"
for b in "${busy[@]}"; do kill "$b" 2> /dev/null; done
busy=()
quit
read_and_kept

# The language file changed by another program while the window is open (into a file
# JUCE loops on): the language button, then at once the size button. The trial runs off
# the message thread, so the window answers the second click at once, and the file is set
# aside meanwhile. Clicks need the control_map tool.
what="a trial during the session"
if [ -x "$control_map" ]; then
    mkdir -p "$work/map/home" "$work/map/config"
    env HOME="$work/map/home" XDG_CONFIG_HOME="$work/map/config" "$control_map" > "$work/controls" \
        || fail "$what: control_map could not map the window's controls"
    fresh
    player
    launch
    window_shows
    # Clicks the centre of a control where the window shows it now: the editor lies in a
    # 4-pixel border at the window's bottom, scaled from its design size of 1280 x 820.
    click()
    {
        local x y w h
        eval "$(xdotool getwindowgeometry --shell "$window")"
        read -r x y w h < <(awk -v id="$1" '$1 == id { print $2, $3, $4, $5; exit }' "$work/controls")
        xdotool mousemove $(awk -v x="$x" -v y="$y" -v w="$w" -v h="$h" -v X="$X" -v Y="$Y" -v W="$WIDTH" -v H="$HEIGHT" \
            'BEGIN { s = (W - 8) / 1280; y0 = Y + H - 4 - int(820 * s + 0.5); printf "%d %d", X + 4 + (x + w / 2) * s, y0 + (y + h / 2) * s }') click 1
    }
    sleep 1
    printf '%s' '<PROPERTIES><?x?>t</PROPERTIES>' > "$language_file"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    before=$WIDTH
    click languageButton
    clicked=$(date +%s%N)
    # The size button, again should a click meet the content while the language switch
    # rebuilds it; the time counts from the language click.
    resized=false
    for _ in 1 2 3 4 5; do
        sleep 0.3
        click sizeButton
        for _ in $(seq 200); do
            eval "$(xdotool getwindowgeometry --shell "$window")"
            [ "$WIDTH" != "$before" ] && { resized=true; break; }
            sleep 0.01
        done
        $resized && break
    done
    $resized || fail "$what: the size button did nothing"
    answered=$((($(date +%s%N) - clicked) / 1000000))
    # A trial of that file takes its whole CPU budget (3 s, 12 s in a sanitizer build).
    limit=2500
    $sanitized && limit=8000
    [ "$answered" -lt "$limit" ] || fail "$what: the window answered only $answered ms after the language click"
    for _ in $(seq 300); do said "GJUTERIBODEN.settings could not be read (" && break; sleep 0.1; done
    [ "$(cat "$language_file.damaged" 2> /dev/null)" = '<PROPERTIES><?x?>t</PROPERTIES>' ] \
        || fail "$what: the language file was not set aside"
    quit
    grep -q 'name="sprak"' "$language_file" || fail "$what: the language choice was not saved"
    echo "$what: the window answered $answered ms after the language click"
else
    echo "skipped (needs the control_map tool): $what"
fi

echo "ok: window shown each time; damaged settings kept aside, the player's settings kept, and said;" \
    "a place near the integer limits opened whole"
