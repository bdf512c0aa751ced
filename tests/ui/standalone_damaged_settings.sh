#!/usr/bin/env bash
# The standalone application started with a damaged settings file in place: files on
# which JUCE's reader loops for ever or crashes (also the shared language file), and
# stored sounds whose length JUCE's decoder would trust (it aborts on them, or asks for
# gigabytes). Each time it must show its window within the trial's few seconds, keep the
# file whole as <name>.damaged and say so on its error output. And with a window place
# near the integer limits it must open whole on the screen. Needs an X display.
set -uo pipefail
app="$1"
[ -x "$app" ] || { echo "no application at $app" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "no X display (run under xvfb-run)" >&2; exit 1; }

work=$(mktemp -d)
pid=""
cleanup()
{
    [ -n "$pid" ] && kill "$pid" 2> /dev/null && wait "$pid" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; cat "$work/err.log" >&2; exit 1; }

# start_with <file to damage: window|language> <content>
start_with()
{
    local which="$1" damaged="$2" file
    rm -rf "$work/home" "$work/config"
    mkdir -p "$work/home/.config" "$work/config/Krumelstad"
    case "$which" in
        window) file="$work/home/.config/SLINGREV.settings" ;;
        language) file="$work/config/Krumelstad/GJUTERIBODEN.settings" ;;
    esac
    printf '%s' "$damaged" > "$file"

    env HOME="$work/home" XDG_CONFIG_HOME="$work/config" JACK_NO_START_SERVER=1 "$app" > /dev/null 2> "$work/err.log" &
    pid=$!
    local started=$SECONDS
    timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name '^SLINGREV$' > /dev/null \
        || fail "$which: $damaged: no window within 30 s"
    # The trial's limit is 3 s (12 s in a sanitizer build), and the start itself some more.
    [ $((SECONDS - started)) -le 20 ] || fail "$which: $damaged: the window took $((SECONDS - started)) s"
    [ "$(cat "$file.damaged" 2> /dev/null)" = "$damaged" ] \
        || fail "$which: $damaged: the damaged file was not kept as $(basename "$file").damaged"
    grep -q "$(basename "$file") could not be read; it is kept as" "$work/err.log" \
        || fail "$which: $damaged: the application did not say that it set the file aside"
    kill "$pid"
    wait "$pid" 2> /dev/null
    pid=""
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
    window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name '^SLINGREV$' | head -n1)
    [ -n "$window" ] || fail "stored at ($x, $y): no window within 30 s"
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
echo "ok: window shown, damaged settings kept aside, a place near the integer limits opened whole"
