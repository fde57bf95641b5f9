#!/usr/bin/env bash
# Installs what is missing, builds the programs and their data (no tests, no benchmarks) in
# build-run/, and starts the screen saver with the given switches (default /s). With no display
# it runs the saver under Xvfb for a few seconds and saves a screenshot. SAYLOOM_BUILD_DIR names
# another build folder than build-run/; scripts/test.sh builds in folders of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${SAYLOOM_BUILD_DIR:-build-run}"
bash scripts/setup.sh
# Ninja, for a new build folder: once built, a launch finds nothing to do (make would run the Qt
# code generators' checks again on every launch). A folder made before keeps its generator.
CMAKE_GENERATOR=Ninja cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  >/dev/null
# The shipped folder (the saver with VBMP3.dll, the installer, the data) and the screenshot tool;
# the build-time tools that draw the data come with them.
cmake --build "$build" -j "$(nproc)" --target saver_program installer_program shipped_pictures \
  shipped_texts screenshot
saver="$build/dist/ルミナーレ.scr"
[ $# -gt 0 ] || set -- /s

if [ -n "${DISPLAY:-}" ]; then
  exec "$saver" "$@"
fi

screenshot="$PWD/$build/screenshot.png"
seconds="${SAYLOOM_RUN_SECONDS:-4}"
echo "run: no display; running '$saver $*' under Xvfb for $seconds seconds"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$1" "${@:4}" &
  saver=$!
  sleep "$2"
  "$(dirname "$1")/../bin/screenshot" "$3"
  kill "$saver" 2>/dev/null || true
  wait "$saver" 2>/dev/null || true
' run "$saver" "$seconds" "$screenshot" "$@"
echo "run: screenshot saved to $screenshot"
