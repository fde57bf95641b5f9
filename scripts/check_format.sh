#!/usr/bin/env bash
# Checks that every tracked C++ source is as clang-format writes it with the project's
# .clang-format; names the files that differ and fails when any does.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
mapfile -d '' sources < <(git ls-files -z '*.cpp' '*.h')
clang-format --dry-run -Werror "${sources[@]}"
echo "check_format: ${#sources[@]} C++ sources as clang-format writes them"
