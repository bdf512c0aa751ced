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
under_xvfb \
    ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 900
