#!/usr/bin/env bash
# Compiles the platform library for arm64 with Debian's cross compiler, to show that it needs no
# x86 processor. Compile only: the sources whose includes reach none of the libraries that have
# no arm64 build on this machine (Qt, X11, FreeType, fontconfig, SDL, libjpeg, GIO, libmpg123).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

library_include='^#include <(Q[A-Z][A-Za-z]*|X11/|SDL|ft2build\.h|fontconfig/|jpeglib\.h|gio/|mpg123\.h)'

# Whether the file, or a project header it includes (followed to the end), includes one of them.
needs_library() {
  local -A seen=()
  local queue=("$1") file header
  while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    [ -z "${seen[$file]:-}" ] || continue
    seen[$file]=1
    grep -qE "$library_include" "$file" && return 0
    for header in $(sed -n 's/^#include "\(.*\)"/\1/p' "$file"); do
      [ -f "$header" ] && queue+=("$header")
    done
  done
  return 1
}

sources=()
skipped=0
for source in platform/*/*.cpp; do
  if needs_library "$source"; then
    skipped=$((skipped + 1))
  else
    sources+=("$source")
  fi
done

# The program's names that CMake gives the platform layer; a compile alone does with any.
printf '%s\n' "${sources[@]}" |
  xargs -P 4 -I{} aarch64-linux-gnu-g++ -std=c++20 -O2 -Wall -Wextra -Werror -I. \
    -DPLATFORM_PROGRAM_FOLDER='"Program"' -DPLATFORM_VARIABLE_PREFIX='"PROGRAM_"' -c {} -o /dev/null
echo "check_arm64: ${#sources[@]} platform sources compile for arm64" \
  "($skipped need Qt, X11, FreeType, fontconfig, SDL, libjpeg, GIO or libmpg123 and are left out)"
