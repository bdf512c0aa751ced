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
script=idle_cpu
source scripts/app_under_xvfb.sh
build_app

read_controls
start_xvfb
launch_app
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

click_control clockButton
xdotool mousemove 5 5 # away from the window: no hover repaints
sleep 2

on=$(measure)
echo "idle, clock on:  ${on} % of one core"
