#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test with CTest.
# Extra arguments go to ctest (for instance: scripts/test.sh -L saver).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
cd build
ctest --output-on-failure -j "$(nproc)" "$@"
