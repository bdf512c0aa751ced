#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the standalone application and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

scripts/setup.sh
cmake -S . -B build-app -G Ninja -DCMAKE_BUILD_TYPE=Release -DSLINGREV_TESTS=OFF -DSLINGREV_BENCH=OFF
cmake --build build-app --parallel "$jobs" --target SlingrevPlugin_Standalone
exec build-app/plugin/SlingrevPlugin_artefacts/Release/Standalone/SLINGREV "$@"
