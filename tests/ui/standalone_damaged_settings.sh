#!/usr/bin/env bash
# The standalone application started with a damaged settings file of its own in place:
# one on which JUCE's reader loops for ever, and stored sounds whose length JUCE's
# decoder would trust (it aborts on them, or asks for gigabytes). Each time it must show
# its window, keep the file whole as SLINGREV.settings.damaged and say so on its error
# output. Needs an X display.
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

start_with()
{
    local damaged="$1"
    rm -rf "$work/home" "$work/config"
    mkdir -p "$work/home/.config" "$work/config"
    printf '%s' "$damaged" > "$work/home/.config/SLINGREV.settings"

    env HOME="$work/home" XDG_CONFIG_HOME="$work/config" JACK_NO_START_SERVER=1 "$app" > /dev/null 2> "$work/err.log" &
    pid=$!
    timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name '^SLINGREV$' > /dev/null \
        || fail "$damaged: no window within 30 s"
    [ "$(cat "$work/home/.config/SLINGREV.settings.damaged" 2> /dev/null)" = "$damaged" ] \
        || fail "$damaged: the damaged file was not kept as SLINGREV.settings.damaged"
    grep -q "SLINGREV.settings could not be read; it is kept as" "$work/err.log" \
        || fail "$damaged: the application did not say that it set the file aside"
    kill "$pid"
    wait "$pid" 2> /dev/null
    pid=""
}

start_with '<PROPERTIES><?x?>t</PROPERTIES>'
for sound in '-1.A' '3000000000.AAAA' '2000000000.AAAA'; do
    start_with "<PROPERTIES><VALUE name=\"filterState\" val=\"$sound\"/></PROPERTIES>"
done
echo "ok: window shown, damaged settings kept aside"
