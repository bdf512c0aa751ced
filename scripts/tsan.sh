#!/usr/bin/env bash
# The race tests (patch hand-over, saving the state from another thread) under
# ThreadSanitizer: builds only what they need.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSLINGREV_BENCH=OFF \
    -DSLINGREV_SANITIZE=thread
cmake --build build-tsan --parallel "$jobs" --target plugin_race_tests
build-tsan/tests/plugin/plugin_race_tests
