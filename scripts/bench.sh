#!/usr/bin/env bash
# Builds the benchmarks optimised as shipped and runs every one of them: the engine's,
# the processor's and the editor's. Arguments go to each benchmark program, e.g.
#
#   scripts/bench.sh --benchmark_filter=RenderTypical --benchmark_repetitions=5
#
# For steady figures pin it to one core: taskset -c 2 scripts/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build --parallel "$jobs" --target engine_bench plugin_bench ui_bench
for bench in build/bench/engine_bench build/bench/plugin/plugin_bench build/bench/ui/ui_bench; do
    echo "== $bench"
    under_xvfb "$bench" "$@"
done
