#!/usr/bin/env bash
# The real application under a virtual X server: the player presses ">" twice and the
# size button, then the session ends without the close button: (a) SIGTERM at once,
# as a logout sends it; (b) SIGKILL three seconds later; (c) the X server gone three
# seconds later. Each time the next start shows sound 003 at the size chosen. Before
# one of the starts, temporary files that a killed save leaves beside both settings files
# lie there among other files: the start removes those and keeps the others.
#
#   tests/ui/standalone_session_end.sh <application> <control_map tool>
set -euo pipefail
APP="$1"
cd "$(dirname "$0")/../.."
script=standalone_session_end
source scripts/app_under_xvfb.sh
control_map="$2"
[ -x "$app" ] || fail "no application at $app"
[ -x "$control_map" ] || fail "no control_map tool at $control_map"

read_controls
start_xvfb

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
}

# Waits for the application to end and forgets it.
gone()
{
    for _ in $(seq 100); do kill -0 "$app_pid" 2> /dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2> /dev/null && fail "$1: the application did not end"
    wait "$app_pid" 2> /dev/null || true
    app_pid=""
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

# (a) SIGTERM at once (as soon as the click has reached the window), then a start with
# leftovers of killed saves beside both settings files among other files.
fresh_settings
play
sleep 0.2
kill -TERM "$app_pid"
gone "SIGTERM"
leftovers=("$work/home/.config/SLINGREV_temp1a2b3c4d.settings" "$work/home/.config/SLINGREV_temp9_2.settings"
    "$work/config/Krumelstad/GJUTERIBODEN_tempc0ffee.settings")
others=("$work/home/.config/SLINGREV_temp1a2b3c4d.settings.bak" "$work/home/.config/other_temp1a2b.settings"
    "$work/home/.config/SLINGREV.settings.damaged" "$work/config/Krumelstad/GJUTERIBODEN_tempXYZ.settings")
mkdir -p "$work/config/Krumelstad"
for f in "${leftovers[@]}" "${others[@]}"; do printf '<PROPERTIES>' > "$f"; done
restarts_as_played "SIGTERM at once"
for f in "${leftovers[@]}"; do [ ! -e "$f" ] || fail "the leftover $(basename "$f") is still there after a start"; done
for f in "${others[@]}"; do [ -e "$f" ] || fail "the start removed $(basename "$f"), which is no leftover"; done

echo "ok: after SIGTERM, SIGKILL and a lost X server the next start plays sound 003 at 60 %; leftovers removed"
