#!/usr/bin/env bash
# Formats every C++ source and header of the project by .clang-format (clang-format 14,
# Debian's clang-format package); data tables (*.inc) stay as they are written.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i
