#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything (optimised as shipped, so the
# benchmarks in build/bench measure the real thing) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$jobs"
# The plugin tests build editors and windows: give them a virtual X server.
xvfb-run -a -s '-screen 0 1280x1024x24' \
    ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 900
