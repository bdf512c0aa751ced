#!/usr/bin/env bash
# Every test under AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer:
# the engine, factory, processor and editor tests, the editor race and soak tests and the
# standalone application's own scripts, all through ctest under a virtual X server.
# Builds in build-asan, the folder scripts/ui_sanitize.sh address shares (same options,
# so neither reconfigures the other's objects). Arguments go to ctest:
#
#   scripts/asan.sh -L engine      the engine's tests only (everything is still built)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSLINGREV_APP=ON -DSLINGREV_BENCH=OFF \
    -DSLINGREV_SANITIZE=address,undefined > /dev/null
# plugin_race_tests is left out: its sources are all in plugin_tests, which runs them here.
cmake --build build-asan --parallel "$jobs" --target engine_tests factory_tests plugin_tests ui_tests \
    ui_race_tests SlingrevPlugin_Standalone control_map
under_xvfb \
    ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 900 "$@"
