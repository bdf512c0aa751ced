#!/usr/bin/env bash
# The editor's race and soak tests under a sanitizer, building only what they need (in the
# build folders of scripts/tsan.sh and scripts/asan.sh, with their options, so that the
# objects are shared):
#   scripts/ui_sanitize.sh thread    ThreadSanitizer: poll and controls against an audio thread
#                                    (the soak tests are left to the faster address run)
#   scripts/ui_sanitize.sh address   AddressSanitizer and LeakSanitizer: editors opened and
#                                    closed hundreds of times while audio runs (these alone;
#                                    scripts/asan.sh runs them among every other test)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

mode="${1:-thread}"
case "$mode" in
    thread) sanitize=thread; dir=build-tsan; tests='EditorRace.*' ;;
    address) sanitize=address,undefined; dir=build-asan; tests='*' ;;
    *) echo "usage: $0 thread|address" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSLINGREV_APP=ON -DSLINGREV_BENCH=OFF \
    -DSLINGREV_SANITIZE="$sanitize" > /dev/null
cmake --build "$dir" --parallel "$jobs" --target ui_race_tests

under_xvfb "$dir/tests/ui/ui_race_tests" --gtest_filter="$tests"
