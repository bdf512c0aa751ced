#!/usr/bin/env bash
# The real application under a virtual X server: waits for its window, clicks through
# next sound, a category, the language button, the size button and the resize corner
# (controls found by their component ids, through the control_map tool),
# saves a screenshot after each step, then restarts the application and checks that it
# comes back in the language chosen. A start on a 1024 x 768 screen opens at the largest
# size that fits and keeps the stored 100 % for the next start on a 1920 x 1080 screen.
# Then, on a 1366 x 768 screen, steps the size button
# through all its steps and checks that the window lies on the screen at every one, and
# at the largest shows LFO 3 and "Env 3" and switches the language, which keeps them
# shown. Last, on a 1920 x 1080 screen, a window stored at places far off it opens whole
# on it. Fails when a step shows no effect.
#
#   scripts/screenshots.sh [--readme] [output folder]    (default build/screenshots)
#
# APP=<binary> runs another build of the application.
# --readme also stores the English window at full size as docs/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."

readme=0
if [ "${1:-}" = "--readme" ]; then readme=1; shift; fi
out="${1:-build/screenshots}"
script=screenshots
source scripts/app_under_xvfb.sh

build_app
mkdir -p "$out"
rm -f "$out"/*.png

start_xvfb

# Settings of this run only; Swedish desktop, so the first start is in Swedish.
start_app()
{
    launch_app LANG=sv_SE.UTF-8 LANGUAGE= LC_ALL= LC_MESSAGES=
    sleep 1.5
}

stop_app()
{
    kill "$app_pid"
    for _ in $(seq 50); do kill -0 "$app_pid" 2> /dev/null || break; sleep 0.1; done
    app_pid=""
}

# A click on the control with this id, and time for the window to show its effect.
click() { click_control "$1"; sleep 0.8; }

shot() { import -window root "$out/$1.png"; }

# Steps the size button until the window is this wide, six steps at most; false when it
# never is.
size_to()
{
    for _ in $(seq 6); do
        [ "$WW" -eq "$1" ] && return 0
        click sizeButton
        measure_window
    done
    [ "$WW" -eq "$1" ]
}

# The rectangle that holds the controls named, in the window last measured, as an
# ImageMagick crop geometry: sets G.
crop()
{
    find_control "$@"
    G=$(awk -v x="$CX" -v y="$CY" -v w="$CW" -v h="$CH" -v s="$S" -v x0="$X0" -v y0="$Y0" \
        'BEGIN { printf "%dx%d+%d+%d", w * s, h * s, x0 + x * s, y0 + y * s }')
}

# Whether the rectangle that holds the controls named (ids after the two screenshots)
# differs between two screenshots in more than 2 % of its pixels (a fuzz of 15 % ignores
# edge smoothing).
differs()
{
    local n area
    crop "${@:3}"
    /usr/bin/convert "$out/$1.png" -crop "$G" +repage "$work/a.png"
    /usr/bin/convert "$out/$2.png" -crop "$G" +repage "$work/b.png"
    n=$(/usr/bin/compare -fuzz 15% -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)
    area=$(/usr/bin/identify -format '%[fx:w*h]' "$work/a.png")
    [ "${n%%.*}" -gt $((area / 50)) ]
}

read_controls
start_app
click clockButton                             # the internal clock: rhythm lanes and LFOs move
shot 01-start
[ "$WW" -gt 0 ] || fail "window has no size"

click nextButton                              # ">" next sound
shot 02-next-sound
differs 01-start 02-next-sound soundBox || fail "next sound: the sound box did not change"

click categoryBox                             # the category box opens its menu
xdotool key Down Down Down Return             # the fourth category
sleep 0.8
shot 03-category
differs 02-next-sound 03-category categoryBox || fail "category: the category box did not change"

click languageButton                          # English
sleep 0.5
shot 04-english
differs 03-category 04-english sparkaButton || fail "language: the header did not change"
grep -q 'name="sprak" val="en"' "$work/config/Krumelstad/GJUTERIBODEN.settings" \
    || fail "language: the choice was not stored"
if [ "$readme" = 1 ]; then
    mkdir -p docs
    /usr/bin/convert "$out/04-english.png" -crop "${WW}x${WH}+${X}+${Y}" +repage docs/screenshot.png
fi

full_width=$WW
english_width=$WW
click sizeButton                              # to 60 %
measure_window
shot 05-size-button
[ "$WW" -lt "$full_width" ] || fail "size button: the window did not shrink ($WW)"
[ "$WW" -eq $((768 + 8)) ] || fail "size button: expected a 768-wide editor, got $((WW - 8))"

xdotool mousemove $((X + WW - 4)) $((Y + WH - 4))    # the window's bottom right corner
xdotool mousedown 1
for _ in $(seq 10); do xdotool mousemove_relative -- 25 16; sleep 0.05; done
xdotool mouseup 1
sleep 0.8
measure_window
shot 06-resize-corner
[ "$WW" -gt $((768 + 8)) ] || fail "resize corner: the window did not grow ($WW)"
aspect_ok=$(awk -v w="$WW" -v h="$WH" -v s="$S" 'BEGIN { e = (w - 8) / (820 * s); print (e > 1.54 && e < 1.58) }')
[ "$aspect_ok" = 1 ] || fail "resize corner: the aspect ratio was not kept"

# Back to full size through the size button: the application keeps the size it ends at.
size_to "$english_width" || fail "size button: the window did not come back to full size ($WW)"
stop_app
start_app
measure_window
shot 07-restarted
# Same window size as the English screenshot: the "SPARKA" button must read as it did
# there (English), not as in the Swedish one before it.
if [ "$WW" -eq "$english_width" ]; then
    differs 04-english 07-restarted sparkaButton && fail "restart: the header is not in the stored language"
    differs 03-category 07-restarted sparkaButton || fail "restart: the header is still Swedish"
else
    echo "screenshots: restarted at another size ($WW); language checked through the settings file only"
fi

# Closed through its close button, the application stores its state, the window's scale
# (100 %) with it.
[ "$WW" -eq $((1280 + 8)) ] || fail "restart: expected the window at 100 % before closing, got $((WW - 8))"
measure_window
xdotool mousemove $((X + WW - 17)) $((Y + 17)) click 1    # the title bar's close button
for _ in $(seq 50); do kill -0 "$app_pid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2> /dev/null && fail "the close button did not end the application"
app_pid=""

# One start on a small screen (1024 x 768) shows the largest window that fits there and
# keeps the stored 100 %: after a quit there, a 1920 x 1080 screen gets 100 % again.
stop_xvfb
start_xvfb 1024x768
start_app
measure_window
shot 08-1024x768
small_width=$((WW - 8))
# (1024 - 80) / 1280 of the design: the largest that fits with room for the frame.
[ "$small_width" -eq 944 ] || fail "1024x768: expected the largest editor that fits, 944 wide, got $small_width"
stop_app
stop_xvfb
start_xvfb 1920x1080
start_app
measure_window
shot 09-1920x1080-after-1024x768
[ "$WW" -eq $((1280 + 8)) ] \
    || fail "1920x1080 after a start on 1024x768: expected the window at 100 %, got $((WW - 8))"
echo "screenshots: 1024x768 showed a ${small_width}-wide editor; 1920x1080 after it a $((WW - 8))-wide one"
stop_app

# A laptop's screen, 1366 x 768, with the scale (100 %) and the language stored above:
# the window opens within the screen, and no size step takes it beyond.
stop_xvfb
start_xvfb 1366x768
start_app
measure_window
on_screen()
{
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WW)) -le 1366 ] && [ $((Y + WH)) -le 768 ] \
        || fail "1366x768: $1: the window ${WW}x${WH} at ($X, $Y) is not on the screen"
}
on_screen "opened"
largest=$WW
for _ in $(seq 6); do
    click sizeButton                          # the next step
    measure_window
    on_screen "a size step"
    [ "$WW" -gt "$largest" ] && largest=$WW
done
size_to "$largest" || fail "1366x768: the size button did not come back to its largest step"
[ "$WW" -gt $((896 + 8)) ] || fail "1366x768: the largest step is no larger than 70 % ($((WW - 8)))"
click lfoSelect3                              # LFO 3
click envSelect3                              # "Env 3"
shot 10-1366x768-largest
echo "screenshots: on 1366x768 the largest window is ${WW}x${WH} at ($X, $Y)"

click languageButton                          # the other language
sleep 0.5
measure_window
on_screen "after the language switch"
shot 11-1366x768-largest-other-language
differs 10-1366x768-largest 11-1366x768-largest-other-language sparkaButton \
    || fail "1366x768: language: the header did not change"
# The same LFO and envelope lit: their select buttons read alike in both languages.
differs 10-1366x768-largest 11-1366x768-largest-other-language lfoSelect1 lfoSelect2 lfoSelect3 lfoSelect4 \
    && fail "1366x768: language: another LFO is shown"
differs 10-1366x768-largest 11-1366x768-largest-other-language envSelect3 \
    && fail "1366x768: language: another envelope is shown"

stop_app

# A window stored on a screen that is gone (far below to the left, far to the right)
# opens whole, frame and title bar included, on a 1920 x 1080 screen.
stop_xvfb
start_xvfb 1920x1080
settings_file="$work/home/.config/SLINGREV.settings"
for place in "-50000 99999" "99999 10"; do
    read -r wx wy <<< "$place"
    sed -i -e "s/name=\"windowX\" val=\"[^\"]*\"/name=\"windowX\" val=\"$wx\"/" \
        -e "s/name=\"windowY\" val=\"[^\"]*\"/name=\"windowY\" val=\"$wy\"/" "$settings_file"
    grep -q "name=\"windowX\" val=\"$wx\"" "$settings_file" && grep -q "name=\"windowY\" val=\"$wy\"" "$settings_file" \
        || fail "far place: the window's place could not be stored"
    start_app
    measure_window
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WW)) -le 1920 ] && [ $((Y + WH)) -le 1080 ] \
        || fail "1920x1080: stored at ($wx, $wy), the window ${WW}x${WH} opened at ($X, $Y), not whole on the screen"
    shot "12-stored-at-${wx}_${wy}"
    echo "screenshots: stored at ($wx, $wy), the window ${WW}x${WH} opens at ($X, $Y) on 1920x1080"
    stop_app
done

echo "screenshots: all steps showed their effect; images in $out"
