#!/usr/bin/env bash
# CPU use of the standalone application with its editor shown and left alone, under a
# virtual X server: once with the internal clock off, once with it running. Prints
# each as a percentage of one core.
#
#   scripts/idle_cpu.sh [seconds per measurement]    (default 10)
#
# APP=<binary> measures another build of the application.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-10}"
app="${APP:-build/plugin/SlingrevPlugin_artefacts/Release/Standalone/SLINGREV}"
if [ ! -x "$app" ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
    cmake --build build --parallel "${JOBS:-$(nproc)}" --target SlingrevPlugin_Standalone
fi

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup()
{
    [ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "idle_cpu: the virtual X server did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

mkdir -p "$work/home" "$work/config"
HOME="$work/home" XDG_CONFIG_HOME="$work/config" JACK_NO_START_SERVER=1 "$app" > "$work/app.log" 2>&1 &
app_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^SLINGREV$' | head -n1) \
    || { echo "idle_cpu: no window within 30 s" >&2; exit 1; }
sleep 3 # past start-up: bank, first paint

ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }

# CPU time over a wall-clock interval, as a percentage of one core.
measure()
{
    local hz t0 t1 w0 w1
    hz=$(getconf CLK_TCK)
    t0=$(ticks)
    w0=$(date +%s.%N)
    sleep "$seconds"
    t1=$(ticks)
    w1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" -v w0="$w0" -v w1="$w1" -v hz="$hz" \
        'BEGIN { printf "%.2f", 100 * (b - a) / hz / (w1 - w0) }'
}

off=$(measure)
echo "idle, clock off: ${off} % of one core"

# The clock button, at design (1223, 29) in the editor below the 26-pixel title bar.
eval "$(xdotool getwindowgeometry --shell "$window")"
scale=$(awk -v w="$WIDTH" 'BEGIN { print (w - 8) / 1280 }')
top=$(awk -v y="$Y" -v h="$HEIGHT" -v s="$scale" 'BEGIN { printf "%d", y + h - 4 - int(820 * s + 0.5) }')
xdotool mousemove $(awk -v x="$X" -v t="$top" -v s="$scale" 'BEGIN { printf "%d %d", x + 4 + 1223 * s, t + 29 * s }') click 1
xdotool mousemove 5 5 # away from the window: no hover repaints
sleep 2

on=$(measure)
echo "idle, clock on:  ${on} % of one core"
