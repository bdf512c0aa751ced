#!/usr/bin/env bash
# The standalone application as an installation meets it: copied with its trial program
# into a folder of its own and started from another folder.
#
# (a) Started by name through PATH, and through a link to it in a third folder, from a
#     working folder that holds a program named as the trial program (it leaves a mark if
#     it runs): that program never runs, the player's file is read, and what the start
#     stores at its quit reaches the file.
# (b) The same under limits the shell set lower than the trial's own: `ulimit -f 20000`
#     and `ulimit -v 1000000` (the latter not in a sanitizer build, whose shadow memory
#     alone reserves terabytes of address space).
# (c) Another process renaming a good file and one that JUCE's reader loops on over the
#     settings name every few milliseconds: each of several starts shows its window within
#     the trial's bounds, and quits.
# (d) Two instances started together on a damaged file: neither says it could not judge
#     it, one sets it aside whole, the other says it was set aside, and both sessions are
#     saved.
# Needs an X display.
set -uo pipefail
app="$1"
[ -x "$app" ] || { echo "no application at $app" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "no X display (run under xvfb-run)" >&2; exit 1; }
source "$(dirname "$0")/../../scripts/common.sh"

work=$(mktemp -d)
pids=()
swapper=""
cleanup()
{
    # Only the script itself: a child forked from it (before its exec) carries the trap.
    [ "$BASHPID" = "$$" ] || return 0
    for p in "${pids[@]}"; do kill -9 "$p" 2> /dev/null && wait "$p" 2> /dev/null; done
    [ -n "$swapper" ] && kill "$swapper" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $what: $*" >&2; cat "$work/err.log" >&2; exit 1; }

sanitized=false
ldd "$app" 2> /dev/null | grep -q 'lib[at]san' && sanitized=true

# The installation: the application and its trial program in a folder of their own, and
# a link to the application in another.
mkdir -p "$work/bin" "$work/links" "$work/elsewhere"
cp "$app" "$(dirname "$app")/slingrev-settings-trial" "$work/bin/"
ln -s "$work/bin/SLINGREV" "$work/links/SLINGREV"
# The working folder's own program of that name, as a downloaded archive may hold.
stranger_mark="$work/the-stranger-ran"
printf '#!/bin/sh\ntouch "%s"\nexit 0\n' "$stranger_mark" > "$work/elsewhere/slingrev-settings-trial"
chmod +x "$work/elsewhere/slingrev-settings-trial"

window_file="$work/home/.config/SLINGREV.settings"

fresh()
{
    rm -rf "$work/home" "$work/config"
    mkdir -p "$work/home/.config" "$work/config"
    : > "$work/err.log"
}

player()
{
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' '' '<PROPERTIES>' \
        '  <VALUE name="windowX" val="120"/>' '  <VALUE name="windowY" val="80"/>' \
        '  <VALUE name="marker" val="PLAYER"/>' '</PROPERTIES>' > "$window_file"
}

# start <folder put first on PATH> [wrapper ...]: starts SLINGREV by name from the
# working folder "elsewhere", with this run's settings folders; $pid is the application.
start()
{
    local path_first="$1"
    shift
    (cd "$work/elsewhere" && exec "$@" env PATH="$path_first:$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
        JACK_NO_START_SERVER=1 SLINGREV > /dev/null 2>> "$work/err.log") &
    pid=$!
    pids+=("$pid")
    started=$SECONDS
}

# Quits as a logout does: the settings are saved on the way out.
quit()
{
    kill -TERM "$1"
    wait "$1" 2> /dev/null
}

said() { grep -qF -- "$1" "$work/err.log"; }

# The player's file was read and written again by this start: the marker is there, and
# so is the sound the application stores at its quit.
read_and_kept()
{
    grep -q 'name="marker" val="PLAYER"' "$window_file" || fail "the player's marker is gone from the settings file"
    grep -q 'name="filterState"' "$window_file" || fail "the settings were not read and saved"
    ! ls "$window_file".damaged* > /dev/null 2>&1 || fail "the settings file was set aside"
    ! said "could not be" || fail "the settings file was said to be unusable"
    [ ! -e "$stranger_mark" ] || fail "the program in the working folder ran"
}

# installed_start <what> <folder put first on PATH> [wrapper ...]
installed_start()
{
    what="$1"
    shift
    fresh
    player
    start "$@"
    wait_for_window 30 "$pid" || fail "$window_wait_failure"
    quit "$pid"
    read_and_kept
}

# ---- (a) started by name, and through a link ------------------------------------------
installed_start "by name through PATH" "$work/bin"
installed_start "by name through a link in another folder" "$work/links"

# ---- (b) under limits lower than the trial's own -------------------------------------
installed_start "under ulimit -f 20000" "$work/bin" bash -c 'ulimit -f 20000 && exec "$@"' limited
if $sanitized; then
    echo "skipped (a sanitizer build cannot start under any ulimit -v): under ulimit -v 1000000"
else
    installed_start "under ulimit -v 1000000" "$work/bin" bash -c 'ulimit -v 1000000 && exec "$@"' limited
fi

# ---- (c) a file swapped over the name every few milliseconds -------------------------
# The trial's CPU budget is 3 s (12 s in a sanitizer build) for each of its five looks
# at a file that keeps changing; the start itself takes some more.
what="a good and a looping file swapped over the name"
budget=3
$sanitized && budget=12
bound=$((5 * budget + 15))
fresh
player
cp "$window_file" "$work/good"
printf '%s' '<PROPERTIES><?x?>t</PROPERTIES>' > "$work/looping"
# A new file renamed over the name every 3 ms, as a save does.
python3 - "$work/good" "$work/looping" "$window_file" << 'EOF' &
import sys, os, time
texts = [open(f, "rb").read() for f in sys.argv[1:3]]
name = sys.argv[3]
for n in range(1000000):
    with open(name + ".swap", "wb") as swap:
        swap.write(texts[n % 2])
    os.rename(name + ".swap", name)
    time.sleep(0.003)
EOF
swapper=$!
for round in 1 2 3 4 5; do
    start "$work/bin"
    wait_for_window "$bound" "$pid" || fail "start $round: $window_wait_failure"
    quit "$pid"
done
kill "$swapper"
wait "$swapper" 2> /dev/null
swapper=""
! said "could not be judged" || fail "a file was said to be unjudged"
[ ! -e "$stranger_mark" ] || fail "the program in the working folder ran"

# ---- (d) two instances together on a damaged file ------------------------------------
what="two instances started together on a damaged file"
fresh
printf '%s' '<PROPERTIES>&#x' > "$window_file"
start "$work/bin"
first=$pid
start "$work/bin"
second=$pid
wait_for_window 45 "$first" || fail "the first: $window_wait_failure"
first_window=$window
wait_for_window 45 "$second" || fail "the second: $window_wait_failure"
second_window=$window
# Each moved to a place of its own, the second first, so that the first's is the last
# saved during the session; then the second quits last.
sleep 1
xdotool windowmove "$second_window" 300 200
sleep 3
xdotool windowmove "$first_window" 50 60
sleep 3
quit "$first"
quit "$second"
! said "could not be judged" || fail "an instance said it could not judge the file"
! said "left as it is" || fail "an instance said the file was left as it is"
[ "$(cat "$window_file.damaged" 2> /dev/null)" = '<PROPERTIES>&#x' ] || fail "the damaged file was not kept whole"
[ ! -e "$window_file.damaged-2" ] || fail "the damaged file was set aside twice"
# The session of the instance that quit last is in the file: its sound and its place.
grep -q 'name="filterState"' "$window_file" && grep -q 'name="windowX" val="300"' "$window_file" \
    && grep -q 'name="windowY" val="200"' "$window_file" \
    || fail "the file does not hold the session of the instance that quit last: $(grep -o 'name="window[XY]" val="[^"]*"' "$window_file")"
! said "not saved" || fail "an instance said its settings are not saved"
[ ! -e "$stranger_mark" ] || fail "the program in the working folder ran"

echo "installed application: all cases passed"
