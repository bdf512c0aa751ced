#!/usr/bin/env bash
# The real application under a virtual X server: waits for its window, clicks through
# next sound, a category, the language button, the size button and the resize corner,
# saves a screenshot after each step, then restarts the application and checks that it
# comes back in the language chosen. Then, on a 1366 x 768 screen, steps the size button
# through all its steps and checks that the window lies on the screen at every one, and
# at the largest shows LFO 3 and "Env 3" and switches the language, which keeps them
# shown. Fails when a step shows no effect.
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

# The editor inside the window: a 4-pixel border around it, the title bar above it.
# Sets X0 Y0 (the editor's top left on screen), S (its scale), WW WH (window size).
measure()
{
    eval "$(xdotool getwindowgeometry --shell "$window")"
    WW=$WIDTH
    WH=$HEIGHT
    S=$(awk -v w="$WIDTH" 'BEGIN { printf "%.6f", (w - 8) / 1280 }')
    X0=$((X + 4))
    Y0=$(awk -v y="$Y" -v h="$HEIGHT" -v s="$S" 'BEGIN { printf "%d", y + h - 4 - int(820 * s + 0.5) }')
}

# Screen point of a design point.
at() { awk -v x="$1" -v y="$2" -v s="$S" -v x0="$X0" -v y0="$Y0" 'BEGIN { printf "%d %d", x0 + x * s, y0 + y * s }'; }

click() { xdotool mousemove $(at "$1" "$2") click 1; sleep 0.8; }

shot() { import -window root "$out/$1.png"; }

# A design rectangle of a screenshot, as an ImageMagick crop geometry.
crop() { awk -v x="$1" -v y="$2" -v w="$3" -v h="$4" -v s="$S" -v x0="$X0" -v y0="$Y0" \
    'BEGIN { printf "%dx%d+%d+%d", w * s, h * s, x0 + x * s, y0 + y * s }'; }

# Whether a design rectangle differs between two screenshots in more than 2 % of its
# pixels (a fuzz of 15 % ignores edge smoothing).
differs()
{
    local g n area
    g=$(crop "$3" "$4" "$5" "$6")
    /usr/bin/convert "$out/$1.png" -crop "$g" +repage "$work/a.png"
    /usr/bin/convert "$out/$2.png" -crop "$g" +repage "$work/b.png"
    n=$(/usr/bin/compare -fuzz 15% -metric AE "$work/a.png" "$work/b.png" null: 2>&1 || true)
    area=$(/usr/bin/identify -format '%[fx:w*h]' "$work/a.png")
    [ "${n%%.*}" -gt $((area / 50)) ]
}

start_app
measure
click 1223 29                                 # the internal clock: rhythm lanes and LFOs move
shot 01-start
[ "$WW" -gt 0 ] || fail "window has no size"

click 607 48                                  # ">" next sound
shot 02-next-sound
differs 01-start 02-next-sound 328 34 230 28 || fail "next sound: the sound box did not change"

click 267 48                                  # the category box opens its menu
xdotool key Down Down Down Return             # the fourth category
sleep 0.8
shot 03-category
differs 02-next-sound 03-category 212 34 110 28 || fail "category: the category box did not change"

click 181 66                                  # the language button: English
sleep 0.5
shot 04-english
differs 03-category 04-english 725 34 92 28 || fail "language: the header did not change"
grep -q 'name="sprak" val="en"' "$work/config/Krumelstad/GJUTERIBODEN.settings" \
    || fail "language: the choice was not stored"
if [ "$readme" = 1 ]; then
    mkdir -p docs
    /usr/bin/convert "$out/04-english.png" -crop "${WW}x${WH}+${X}+${Y}" +repage docs/screenshot.png
fi

full_width=$WW
english_width=$WW
click 1223 57                                 # the size button: to 60 %
measure
shot 05-size-button
[ "$WW" -lt "$full_width" ] || fail "size button: the window did not shrink ($WW)"
[ "$WW" -eq $((768 + 8)) ] || fail "size button: expected a 768-wide editor, got $((WW - 8))"

xdotool mousemove $((X + WW - 4)) $((Y + WH - 4))    # the window's bottom right corner
xdotool mousedown 1
for _ in $(seq 10); do xdotool mousemove_relative -- 25 16; sleep 0.05; done
xdotool mouseup 1
sleep 0.8
measure
shot 06-resize-corner
[ "$WW" -gt $((768 + 8)) ] || fail "resize corner: the window did not grow ($WW)"
aspect_ok=$(awk -v w="$WW" -v h="$WH" -v s="$S" 'BEGIN { e = (w - 8) / (820 * s); print (e > 1.54 && e < 1.58) }')
[ "$aspect_ok" = 1 ] || fail "resize corner: the aspect ratio was not kept"

stop_app
start_app
measure
shot 07-restarted
# Same window size as the English screenshot: the "SPARKA" button must read as it did
# there (English), not as in the Swedish one before it.
if [ "$WW" -eq "$english_width" ]; then
    differs 04-english 07-restarted 725 34 92 28 && fail "restart: the header is not in the stored language"
    differs 03-category 07-restarted 725 34 92 28 || fail "restart: the header is still Swedish"
else
    echo "screenshots: restarted at another size ($WW); language checked through the settings file only"
fi

# Closed through its close button, the application stores its state, the window's scale
# (100 %) with it.
[ "$WW" -eq $((1280 + 8)) ] || fail "restart: expected the window at 100 % before closing, got $((WW - 8))"
measure
xdotool mousemove $((X + WW - 17)) $((Y + 17)) click 1    # the title bar's close button
for _ in $(seq 50); do kill -0 "$app_pid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2> /dev/null && fail "the close button did not end the application"
app_pid=""

# A laptop's screen, 1366 x 768, with the scale (100 %) and the language stored above:
# the window opens within the screen, and no size step takes it beyond.
stop_xvfb
start_xvfb 1366x768
start_app
measure
on_screen()
{
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WW)) -le 1366 ] && [ $((Y + WH)) -le 768 ] \
        || fail "1366x768: $1: the window ${WW}x${WH} at ($X, $Y) is not on the screen"
}
on_screen "opened"
largest=$WW
for _ in $(seq 6); do
    click 1223 57                             # the size button: the next step
    measure
    on_screen "a size step"
    [ "$WW" -gt "$largest" ] && largest=$WW
done
for _ in $(seq 6); do
    [ "$WW" -eq "$largest" ] && break
    click 1223 57
    measure
done
[ "$WW" -eq "$largest" ] || fail "1366x768: the size button did not come back to its largest step"
[ "$WW" -gt $((896 + 8)) ] || fail "1366x768: the largest step is no larger than 70 % ($((WW - 8)))"
click 866 408                                 # LFO 3
click 868 586                                 # "Env 3"
shot 08-1366x768-largest
echo "screenshots: on 1366x768 the largest window is ${WW}x${WH} at ($X, $Y)"

click 181 66                                  # the language button: the other language
sleep 0.5
measure
on_screen "after the language switch"
shot 09-1366x768-largest-other-language
differs 08-1366x768-largest 09-1366x768-largest-other-language 725 34 92 28 \
    || fail "1366x768: language: the header did not change"
# The same LFO and envelope lit: their select buttons read alike in both languages.
differs 08-1366x768-largest 09-1366x768-largest-other-language 792 397 118 22 \
    && fail "1366x768: language: another LFO is shown"
differs 08-1366x768-largest 09-1366x768-largest-other-language 840 575 56 22 \
    && fail "1366x768: language: another envelope is shown"

stop_app
echo "screenshots: all steps showed their effect; images in $out"
