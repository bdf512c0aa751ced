# Sourced by every build, test and run script: the one job count, the one set of
# sanitizer options and the one way to give tests a virtual X server.
#
#   SLINGREV_JOBS=4 scripts/test.sh     builds and tests with four jobs (default: every core)

jobs="${SLINGREV_JOBS:-$(nproc)}"

# Every sanitizer stops at its first report and says where it came from. JUCE 7.0.5's GIF
# decoder (its own dragging-hand cursor on Linux) reads before its code table: suppressed,
# as it is outside this project's code.
export ASAN_OPTIONS="detect_leaks=1 halt_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/scripts/ubsan.supp"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"

# Runs a command under its own virtual X server. -noreset: by default the server resets
# whenever its last client leaves, and a client that connects during the reset is turned
# away ("Can't open display"), which tests starting and ending in parallel meet at random.
under_xvfb() { xvfb-run -a -s '-screen 0 1280x1024x24 -noreset' "$@"; }

# Waits at most SECONDS for a visible window named SLINGREV (of process PID, when given;
# named as the regular expression NAME instead, when given) and sets `window` to its id. xdotool's search walks the window tree and then asks each
# window for its attributes: a window destroyed in between (JUCE makes and drops
# short-lived windows while it starts) fails the question with BadWindow, and Xlib's
# default handler ends xdotool at once. So a failed search is asked again, every
# `window_poll_seconds` (default 0.1), and only the deadline ends the wait. Each search
# gets what is left of the deadline and no more (an X server that stopped answering
# would hold it for ever); one cut off counts as a failed try. `window_wait_between`,
# when set, names a command run after each try that found nothing. On failure it
# returns 1 with `window_wait_failure` saying which it was: no window by the deadline, or
# xdotool failing at every try (with its last error).
wait_for_window()
{
    local seconds="$1" pid="${2:-}" name="${3:-^SLINGREV$}" output status ids errors left_ms last_error=""
    local failed_every_try=true deadline_ns=$(($(date +%s%N) + seconds * 1000000000))
    local query=(--onlyvisible --name "$name")
    # --all: by default xdotool takes a window that meets any one of the conditions, so a
    # search by process and name would find another instance's window too.
    [ -n "$pid" ] && query=(--all --pid "$pid" "${query[@]}")
    window=""
    window_wait_failure=""
    while :; do
        left_ms=$(((deadline_ns - $(date +%s%N)) / 1000000))
        [ "$left_ms" -gt 0 ] || left_ms=1
        # Found windows print their ids; anything else xdotool prints is its error. A search
        # that simply finds nothing ends with status 1 and prints nothing. timeout ends the
        # search's whole process group, and KILLs it a second later if TERM is not enough.
        status=0
        output=$(timeout -k 1 "$((left_ms / 1000)).$(printf '%03d' $((left_ms % 1000)))" \
            xdotool search "${query[@]}" 2>&1) || status=$?
        ids=$(grep -E '^[0-9]+$' <<< "$output" || true)
        errors=$(grep -vE '^[0-9]+$' <<< "$output" | grep -v '^$' || true)
        if [ -n "$ids" ]; then
            window=$(head -n1 <<< "$ids")
            return 0
        fi
        if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
            # Cut off: an error an earlier try gave says more.
            last_error=${last_error:-no answer before the deadline}
        elif [ -n "$errors" ]; then
            last_error=$(tr '\n' ' ' <<< "$errors")
        else
            failed_every_try=false
        fi
        [ -z "${window_wait_between:-}" ] || $window_wait_between
        sleep "${window_poll_seconds:-0.1}"
        [ "$(date +%s%N)" -lt "$deadline_ns" ] || break
    done
    if $failed_every_try && [ -n "$last_error" ]; then
        window_wait_failure="xdotool failed at every try for $seconds s (last: ${last_error% })"
    else
        window_wait_failure="no window within $seconds s"
    fi
    return 1
}
