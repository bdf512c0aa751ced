#!/usr/bin/env bash
# The engine's tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a build
# folder of their own that builds only the engine and its tests.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSLINGREV_APP=OFF -DSLINGREV_BENCH=OFF \
    -DSLINGREV_SANITIZE=address,undefined > /dev/null
cmake --build build-asan --parallel "$jobs" --target engine_tests
ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 900 -L engine
