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
