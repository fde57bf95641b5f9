#!/usr/bin/env bash
# Installs what is missing, then builds and tests with CMake presets (CMakePresets.json):
#   ci    the programs, tests and benchmarks with warnings as errors, and the whole suite (build/);
#   fuzz  the fuzz targets (clang), each fuzzed for a bounded time (build-fuzz/);
#   asan  the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/);
#   tsan  the music, audio and VBMP3 tests under ThreadSanitizer (build-tsan/).
# `--preset NAME` chooses (repeatable; by default ci and fuzz); other arguments go to every ctest
# run (for instance: scripts/test.sh -L saver).
set -euo pipefail
cd "$(dirname "$0")/.."

presets=()
ctest_arguments=()
while [ $# -gt 0 ]; do
  case "$1" in
    --preset) presets+=("$2"); shift 2 ;;
    --preset=*) presets+=("${1#--preset=}"); shift ;;
    *) ctest_arguments+=("$1"); shift ;;
  esac
done
[ ${#presets[@]} -gt 0 ] || presets=(ci fuzz)

bash scripts/setup.sh
for preset in "${presets[@]}"; do
  echo "test.sh: preset $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
  ctest --preset "$preset" -j "$(nproc)" ${ctest_arguments[@]+"${ctest_arguments[@]}"}
done
