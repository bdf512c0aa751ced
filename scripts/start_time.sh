#!/usr/bin/env bash
# How long the real application takes from its start to its first window, with an
# ordinary settings file of each kind in place (written by a first run of the
# application), under the virtual X server: the median of several starts.
#
#   scripts/start_time.sh [runs]      (APP=path/to/SLINGREV measures another build)
set -euo pipefail
cd "$(dirname "$0")/.."
script=start_time
source scripts/app_under_xvfb.sh
[ -n "${APP:-}" ] || build_app
runs="${1:-10}"

start_xvfb
# A first run writes both settings files as the application does: a language click and
# the size button give the language file its key and the window's file a sound.
read_controls
launch_app
sleep 1.5
click_control languageButton
sleep 0.3
click_control sizeButton
sleep 2
kill -TERM "$app_pid"
wait "$app_pid" 2> /dev/null || true
app_pid=""
[ -s "$work/home/.config/SLINGREV.settings" ] || fail "the first run wrote no window settings"
[ -s "$work/config/Krumelstad/GJUTERIBODEN.settings" ] || fail "the first run wrote no language settings"

# The window is looked for every few milliseconds (xdotool's own --sync waits half a
# second between looks).
times=()
for _ in $(seq "$runs"); do
    started=$(date +%s%N)
    env HOME="$work/home" XDG_CONFIG_HOME="$work/config" JACK_NO_START_SERVER=1 "$app" >> "$work/app.log" 2>&1 &
    app_pid=$!
    window_poll_seconds=0.005 wait_for_window 30 "$app_pid" || fail "$window_wait_failure"
    times+=($((($(date +%s%N) - started) / 1000000)))
    kill -TERM "$app_pid"
    wait "$app_pid" 2> /dev/null || true
    app_pid=""
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "first window after %d ms (median of %d starts; fastest %d, slowest %d)\n", t[int((NR + 1) / 2)], NR, t[1], t[NR] }'
