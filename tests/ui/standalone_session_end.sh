#!/usr/bin/env bash
# The real application under a virtual X server: the player presses ">" twice and the
# size button, then the session ends without the close button: (a) SIGTERM right after
# a last change, before any timed save could store it, as a logout sends it; (b) SIGKILL
# three seconds later; (c) the X server gone three seconds later; (d) SIGTERM while the
# application is still starting. Each quit by signal ends with status 0, and each time
# the next start shows sound 003 at the size chosen. Before one of the starts, temporary
# files that a killed save leaves beside both settings files lie there among other
# files: the start removes the old ones and keeps a fresh one (it may be a save still
# being written) and the others. (e) Started under `ulimit -f 4` without a settings file,
# so that no save fits: ">" twice and SIGTERM end with status 0 as well, the failed save
# is said on the error output, and no temporary file is left.
#
#   tests/ui/standalone_session_end.sh <application> <control_map tool>
set -euo pipefail
APP="$1"
cd "$(dirname "$0")/../.."
script=standalone_session_end
source scripts/app_under_xvfb.sh
start_with_tools "$2"

window_file() { echo "$work/home/.config/SLINGREV.settings"; }

fresh_settings()
{
    rm -rf "$work/home" "$work/config"
    mkdir -p "$work/home/.config" "$work/config"
}

# The window's sound box as the screen shows it now, into the file named.
sound_box()
{
    xdotool mousemove 0 0 # no hover on the window
    sleep 0.3
    import -window root "$work/screen.png"
    measure_window
    find_control soundBox
    /usr/bin/convert "$work/screen.png" -crop "$(awk -v x="$CX" -v y="$CY" -v w="$CW" -v h="$CH" -v s="$S" \
        -v x0="$X0" -v y0="$Y0" 'BEGIN { printf "%dx%d+%d+%d", w * s, h * s, x0 + x * s, y0 + y * s }')" \
        +repage "$1"
}

# Starts the application and plays: ">" twice and the size button (to 60 %).
play()
{
    launch_app
    sleep 1.5
    click_control nextButton
    sleep 0.3
    click_control nextButton
    sleep 0.3
    click_control sizeButton
    # The time to the session's end counts from the new size on screen: a loaded machine
    # may take a while to show it, and a change not yet made cannot have been saved.
    for _ in $(seq 200); do [ "$(window_width)" -eq $((768 + 8)) ] && return 0; sleep 0.1; done
    fail "the size button did not bring the window to 60 % within 20 s"
}

# Waits for the application to end, keeps its exit status in `status` and forgets it.
gone()
{
    for _ in $(seq 100); do kill -0 "$app_pid" 2> /dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2> /dev/null && fail "$1: the application did not end"
    status=0
    wait "$app_pid" 2> /dev/null || status=$?
    app_pid=""
}

# The application ended in order (a quit signal ends it as the close button does).
ended_in_order()
{
    [ "$status" -eq 0 ] || fail "$1: the application ended with status $status, not 0"
}

# The window's width on screen now.
window_width()
{
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "$WIDTH"
}

# The next start shows the sound and the size that the player chose.
restarts_as_played()
{
    [ -s "$(window_file)" ] || fail "$1: no settings file was written"
    launch_app
    sleep 1.5
    sound_box "$work/restarted.png"
    [ "$WW" -eq $((768 + 8)) ] || fail "$1: the window opened $((WW - 8)) wide, not at the 60 % chosen (768)"
    local n area
    n=$(/usr/bin/compare -fuzz 15% -metric AE "$work/played.png" "$work/restarted.png" null: 2>&1 || true)
    area=$(/usr/bin/identify -format '%[fx:w*h]' "$work/played.png")
    [ "${n%%.*}" -le $((area / 50)) ] || fail "$1: the sound box does not show the sound played ($n pixels differ)"
    kill -TERM "$app_pid"
    gone "$1: SIGTERM after the restart"
    ended_in_order "$1: SIGTERM after the restart"
}

# (b) SIGKILL three seconds after the last click; the sound box of sound 003 at 60 % is
# kept as the reference.
fresh_settings
play
sleep 0.8
sound_box "$work/played.png"
sleep 2.2
kill -KILL "$app_pid"
gone "SIGKILL"
restarts_as_played "SIGKILL 3 s after the last click"

# (c) The X server killed three seconds after the last click.
fresh_settings
play
sleep 3
stop_xvfb
gone "X server gone"
start_xvfb
restarts_as_played "X server gone 3 s after the last click"

# (a) The first changes settle and are saved; then the size button, the last change, and
# SIGTERM as soon as the window has taken the new size, well before the saver's quiet time
# of half a second has passed: only the quit can store it. Then a start with leftovers of
# killed saves beside both settings files among other files.
#
# One try: 0 when SIGTERM came in time, 1 (with the reason in `missed`) when the machine
# was too slow to show it (the window took the new size late, the saver's quiet time
# passed first, or the signal went late). Such a try proves nothing either way: it is
# ended and made again, and three misses fail.
term_right_after_the_last_click()
{
    fresh_settings
    launch_app
    sleep 1.5
    click_control nextButton
    sleep 0.3
    click_control nextButton
    sleep 2.5
    [ -s "$(window_file)" ] || fail "SIGTERM: the first changes were not saved within 2.5 s"
    local saved_before full_width clicked_at
    saved_before=$(md5sum < "$(window_file)")
    full_width=$(window_width)
    clicked_at=$(date +%s%N)
    click_control sizeButton
    for _ in $(seq 40); do [ "$(window_width)" -ne "$full_width" ] && break; sleep 0.01; done
    missed=""
    [ "$(window_width)" -ne "$full_width" ] || missed="the size button did not change the window within 0.4 s"
    [ -n "$missed" ] || [ "$(md5sum < "$(window_file)")" = "$saved_before" ] \
        || missed="the last change was saved before the signal"
    kill -TERM "$app_pid"
    waited_ms=$((($(date +%s%N) - clicked_at) / 1000000))
    [ -n "$missed" ] || [ "$waited_ms" -lt 450 ] \
        || missed="sent $waited_ms ms after the click, too late to show that the quit saves"
    gone "SIGTERM"
    ended_in_order "SIGTERM $waited_ms ms after the last click"
    [ -z "$missed" ]
}
for try in 1 2 3; do
    term_right_after_the_last_click && break
    echo "$script: try $try of SIGTERM right after the last click proves nothing: $missed"
    [ "$try" -lt 3 ] || fail "SIGTERM: on every try, $missed"
done
leftovers=("$work/home/.config/SLINGREV_temp1a2b3c4d.settings" "$work/home/.config/SLINGREV_temp9_2.settings"
    "$work/config/Krumelstad/GJUTERIBODEN_tempc0ffee.settings")
others=("$work/home/.config/SLINGREV_temp1a2b3c4d.settings.bak" "$work/home/.config/other_temp1a2b.settings"
    "$work/home/.config/SLINGREV.settings.damaged" "$work/config/Krumelstad/GJUTERIBODEN_tempXYZ.settings")
# Written a moment ago: a save that another instance may still be writing.
fresh=("$work/home/.config/SLINGREV_tempbeef.settings" "$work/config/Krumelstad/GJUTERIBODEN_temp77.settings")
mkdir -p "$work/config/Krumelstad"
for f in "${leftovers[@]}" "${others[@]}"; do printf '<PROPERTIES>' > "$f"; touch -d '2 hours ago' "$f"; done
for f in "${fresh[@]}"; do printf '<PROPERTIES>' > "$f"; done
restarts_as_played "SIGTERM $waited_ms ms after the last click"
for f in "${leftovers[@]}"; do [ ! -e "$f" ] || fail "the leftover $(basename "$f") is still there after a start"; done
for f in "${others[@]}"; do [ -e "$f" ] || fail "the start removed $(basename "$f"), which is no leftover"; done
for f in "${fresh[@]}"; do [ -e "$f" ] || fail "the start removed $(basename "$f"), written a moment before"; done

# (d) SIGTERM during the start: as soon as the start has removed an old leftover (which
# it does first), long before its window shows. The start goes on to its end, then quits
# in order.
fresh_settings
early="$work/home/.config/SLINGREV_temp5ea7.settings"
printf '<PROPERTIES>' > "$early"
touch -d '2 hours ago' "$early"
env HOME="$work/home" XDG_CONFIG_HOME="$work/config" JACK_NO_START_SERVER=1 "$app" >> "$work/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 2000); do [ -e "$early" ] || break; sleep 0.005; done
[ ! -e "$early" ] || fail "the start did not remove the old leftover within 10 s"
kill -TERM "$app_pid"
window_then=$(xdotool search --onlyvisible --name '^SLINGREV$' 2> /dev/null | head -n1 || true)
gone "SIGTERM during the start"
ended_in_order "SIGTERM during the start"
[ -s "$(window_file)" ] || fail "SIGTERM during the start: the quit wrote no settings file"
[ -z "$window_then" ] || echo "$script: note: the window was already showing when SIGTERM was sent"

# (e) Every save past the file size limit: each fails as on a full disk, said on the error
# output, and the application lives to quit in order.
fresh_settings
: > "$work/app.log"
# Its output goes to the log through a pipe, so that the limit does not cut the log.
limited="$work/under_ulimit_f_4"
printf '#!/usr/bin/env bash\nexec > >(cat) 2>&1\nulimit -f 4 && exec "%s" "$@"\n' "$app" > "$limited"
chmod +x "$limited"
unlimited_app="$app"
app="$limited"
launch_app
app="$unlimited_app"
sleep 1.5
click_control nextButton
sleep 0.3
click_control nextButton
for _ in $(seq 80); do grep -qF "cannot be saved to $(window_file)" "$work/app.log" && break; sleep 0.1; done
if ! kill -0 "$app_pid" 2> /dev/null; then
    gone "under ulimit -f 4"
    fail "under ulimit -f 4: the application ended with status $status before its quit"
fi
grep -qF "cannot be saved to $(window_file) (File too large)" "$work/app.log" \
    || fail "under ulimit -f 4: the failed save was not said: $(cat "$work/app.log")"
kill -TERM "$app_pid"
gone "SIGTERM under ulimit -f 4"
ended_in_order "SIGTERM under ulimit -f 4"
lost="could not be saved to $(window_file) before the quit (File too large)"
for _ in $(seq 20); do grep -qF "$lost" "$work/app.log" && break; sleep 0.1; done # the pipe may lag
grep -qF "$lost" "$work/app.log" \
    || fail "under ulimit -f 4: the quit did not say that the changes are lost: $(cat "$work/app.log")"
[ -z "$(find "$work/home" "$work/config" -name '*_temp*')" ] || fail "under ulimit -f 4: a temporary file was left"

echo "ok: SIGTERM (at once, during the start and under a file size limit no save fits) quits in order; after SIGTERM, SIGKILL and a lost X server the next start plays sound 003 at 60 %; old leftovers removed, fresh ones kept"
