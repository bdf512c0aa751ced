#!/usr/bin/env bash
# The standalone application where no X display can be opened: no DISPLAY at all, and
# a DISPLAY naming a server that does not exist. Each start must print one line saying
# that a graphical desktop session is needed and exit with status 1 (not crash).
set -uo pipefail
app="$1"
[ -x "$app" ] || { echo "no application at $app" >&2; exit 1; }

# A display number no server listens on.
n=150
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done

status=0
check()
{
    local what="$1" out rc lines
    shift
    out=$(timeout 30 "$@" 2>&1 > /dev/null)
    rc=$?
    lines=$(printf '%s\n' "$out" | grep -c .)
    if [ "$rc" -ne 1 ] || [ "$lines" -ne 1 ] || ! printf '%s' "$out" | grep -q "needs a graphical desktop session"; then
        echo "FAIL ($what): status $rc, output:" >&2
        printf '%s\n' "$out" >&2
        status=1
    else
        echo "ok ($what): $out"
    fi
}

check "DISPLAY unset" env -u DISPLAY "$app"
check "DISPLAY=:$n without a server" env DISPLAY=":$n" "$app"
exit $status
