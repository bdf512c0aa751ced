#!/usr/bin/env bash
# The real application under a virtual X server, its audio settings dialog open, gets two
# SIGTERMs 50 ms apart, as a logout and an impatient session manager send them. The first
# closes the dialog and asks again a moment later; the second joins it. The application
# ends in order (status 0) and, under AddressSanitizer, with nothing leaked.
#
#   tests/ui/standalone_quit_with_dialog.sh <application>
set -euo pipefail
APP="$1"
cd "$(dirname "$0")/../.."
script=standalone_quit_with_dialog
source scripts/app_under_xvfb.sh
[ -x "$app" ] || fail "no application at $app"
start_xvfb

for round in 1 2 3; do
    launch_app
    sleep 1
    # JUCE's Options button, at the left of the window's own title bar; its first item, by
    # the keys (the mouse moved off the menu, which would otherwise highlight an item).
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + 38)) $((Y + 15)) click 1
    sleep 0.5
    xdotool mousemove $((X + 600)) $((Y + 500))
    sleep 0.3
    xdotool key Down Return
    wait_for_window 10 "$app_pid" '^Audio/MIDI Settings$' || fail "round $round: the audio settings dialog: $window_wait_failure"

    kill -TERM "$app_pid"
    sleep 0.05
    kill -TERM "$app_pid"
    for _ in $(seq 100); do kill -0 "$app_pid" 2> /dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2> /dev/null && fail "round $round: the application did not end within 10 s"
    status=0
    wait "$app_pid" 2> /dev/null || status=$?
    app_pid=""
    if grep -q "LeakSanitizer\|AddressSanitizer" "$work/app.log"; then
        fail "round $round: a sanitizer report: $(cat "$work/app.log")"
    fi
    [ "$status" -eq 0 ] || fail "round $round: the application ended with status $status, not 0: $(cat "$work/app.log")"
done
echo "ok: two SIGTERMs 50 ms apart with a dialog open end the application in order, three times, leaking nothing"
