#!/usr/bin/env bash
# Fuzzes the state block reader (setStateInformation) and the rules the application
# applies to what JUCE read from a settings file with clang's libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer, in a build directory of its own that
# builds only what the fuzzers need. Seeds are real blocks written by state_block_seeds,
# and for the rules the inputs in tests/fuzz/settings_rules_seeds (each once failed).
# Runs each SLINGREV_FUZZ_SECONDS seconds (default 60); found inputs land in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

seconds="${SLINGREV_FUZZ_SECONDS:-60}"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSLINGREV_TESTS=OFF -DSLINGREV_BENCH=OFF -DSLINGREV_FUZZ=ON -DSLINGREV_SANITIZE=address,undefined
cmake --build build-fuzz --parallel "$jobs" --target state_block_fuzzer state_block_seeds settings_rules_fuzzer

rm -rf build-fuzz/seeds
mkdir -p build-fuzz/corpus build-fuzz/settings-corpus
build-fuzz/tests/fuzz/state_block_seeds build-fuzz/seeds
build-fuzz/tests/fuzz/state_block_fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -dict=tests/fuzz/state_block.dict -print_final_stats=1 -artifact_prefix=build-fuzz/ build-fuzz/corpus build-fuzz/seeds
build-fuzz/tests/fuzz/settings_rules_fuzzer -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
    -dict=tests/fuzz/settings_rules.dict -print_final_stats=1 -artifact_prefix=build-fuzz/settings- \
    build-fuzz/settings-corpus tests/fuzz/settings_rules_seeds
