#!/usr/bin/env bash
# The scripts' one window wait (wait_for_window in scripts/common.sh), against a stand-in
# xdotool that answers as the real one does: a window found after a few searches that
# died of BadWindow, a window that never shows, an xdotool that fails every time, and one
# that never answers (an X server that stopped).
# Then, under a real X server when there is one, a process that never shows a window.
set -uo pipefail
source "$1/scripts/common.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The stand-in: each call takes the next line of $work/answers ("found", "none", "other",
# "badwindow" or "hang"; the last line repeats) and answers as xdotool does.
mkdir "$work/bin"
cat > "$work/bin/xdotool" <<'STANDIN'
#!/usr/bin/env bash
calls=$(($(cat "$STANDIN_DIR/calls" 2> /dev/null || echo 0) + 1))
echo "$calls" > "$STANDIN_DIR/calls"
answer=$(sed -n "${calls}p" "$STANDIN_DIR/answers")
[ -n "$answer" ] || answer=$(tail -n1 "$STANDIN_DIR/answers")
case "$answer" in
    found) echo 4194311; exit 0 ;;
    none) exit 1 ;;
    # Only another process has a window of that name: found when any condition will do.
    other) if [[ " $* " == *" --all "* ]]; then exit 1; else echo 999; exit 0; fi ;;
    badwindow)
        echo 'X Error of failed request:  BadWindow (invalid Window parameter)' >&2
        echo '  Major opcode of failed request:  3 (X_GetWindowAttributes)' >&2
        exit 1 ;;
    # Blocked on a server that never answers, in a child of its own as well.
    hang) sleep 600 & wait ;;
esac
STANDIN
chmod +x "$work/bin/xdotool"
export STANDIN_DIR="$work"

# case NAME SECONDS[:PID] EXPECTED(found|fails) MESSAGE-PART ANSWERS...
case_of()
{
    local name="$1" seconds="${2%%:*}" pid="" expected="$3" message="$4"
    [[ "$2" == *:* ]] && pid="${2#*:}"
    shift 4
    printf '%s\n' "$@" > "$work/answers"
    rm -f "$work/calls"
    local started result=found elapsed_ms
    started=$(date +%s%N)
    PATH="$work/bin:$PATH" window_poll_seconds=0.05 wait_for_window "$seconds" $pid || result=fails
    elapsed_ms=$((($(date +%s%N) - started) / 1000000))
    [ "$result" = "$expected" ] || fail "$name: the wait $result, expected it to be $expected ($window_wait_failure)"
    if [ "$expected" = found ]; then
        [ "$window" = 4194311 ] || fail "$name: window is '$window'"
    else
        [ "$elapsed_ms" -ge $((seconds * 1000)) ] || fail "$name: gave up after $elapsed_ms ms, before its deadline"
        [ "$elapsed_ms" -lt $((seconds * 1000 + 2000)) ] || fail "$name: gave up only after $elapsed_ms ms"
        [[ "$window_wait_failure" == *"$message"* ]] || fail "$name: said '$window_wait_failure'"
    fi
    echo "ok: $name (${elapsed_ms} ms)"
}

case_of "found after two searches that died of BadWindow" 5 found "" badwindow badwindow found
case_of "a window that never shows" 1 fails "no window within 1 s" none
case_of "BadWindow at first, then simply no window" 1 fails "no window within 1 s" badwindow none
case_of "only another process's window, waiting for one process's" 1:4242 fails "no window within 1 s" other
case_of "xdotool failing at every try" 1 fails "xdotool failed at every try for 1 s (last: X Error of failed request:  BadWindow" badwindow
case_of "xdotool never answering" 2 fails "xdotool failed at every try for 2 s (last: no answer before the deadline)" hang
case_of "no window, then xdotool never answering" 2 fails "no window within 2 s" none none hang

# A real process that never shows a window, under the real xdotool.
if [ -n "${DISPLAY:-}" ] && command -v xdotool > /dev/null; then
    sleep 30 &
    sleeper=$!
    started=$(date +%s%N)
    wait_for_window 2 "$sleeper" && fail "a process without a window: a window was found"
    elapsed_ms=$((($(date +%s%N) - started) / 1000000))
    kill "$sleeper"
    [ "$elapsed_ms" -ge 2000 ] || fail "a process without a window: gave up after $elapsed_ms ms"
    [ "$window_wait_failure" = "no window within 2 s" ] || fail "a process without a window: said '$window_wait_failure'"
    echo "ok: a real process without a window fails at the deadline (${elapsed_ms} ms)"
fi
echo "ok: the window wait"
