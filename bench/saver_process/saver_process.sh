#!/usr/bin/env bash
# The running saver as a process: "/s" under Xvfb for a while, its user plus system CPU time
# over wall time as a share of one core, its peak memory (maximum resident set), and the
# start-up from process start to the first presented frame (median of several starts).
#
#   saver_process.sh [DIST_DIR] [SECONDS] [STARTS]
# Needs Xvfb (xvfb-run); the screen is 1024 x 768 unless SAYLOOM_BENCH_SCREEN says otherwise.
# The start-up is taken from just before the program is started to the moment it reports its
# first presented frame (SAYLOOM_TRACE_STARTUP makes it print that on standard error).
set -euo pipefail
dist="${1:-build/dist}"
seconds="${2:-20}"
starts="${3:-7}"
screen="${SAYLOOM_BENCH_SCREEN:-1024x768x24}"
saver="$(cd "$dist" && pwd)/ルミナーレ.scr"
[ -x "$saver" ] || { echo "saver_process: no saver at $saver" >&2; exit 2; }

measure() {
  local saver="$1" seconds="$2" starts="$3"
  local windows ticks
  windows="$(mktemp -d)"
  trap 'rm -rf "$windows"' RETURN
  export WINDIR="$windows/Windows" SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
  export SAYLOOM_MESSAGE_LOG="$windows/messages.log"
  mkdir -p "$WINDIR"
  ticks="$(getconf CLK_TCK)"

  local startups=()
  for ((i = 0; i < starts; i++)); do
    local before trace pid line
    trace="$windows/trace.$i"
    before="$(date +%s%6N)"
    SAYLOOM_TRACE_STARTUP=1 "$saver" /s 2>"$trace" &
    pid=$!
    for ((wait = 0; wait < 200; wait++)); do
      line="$(grep -m1 'first frame presented at' "$trace" || true)"
      [ -n "$line" ] && break
      sleep 0.05
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ -n "$line" ] || { echo "saver_process: no frame was presented" >&2; return 1; }
    startups+=($(( ($(awk '{print $5}' <<<"$line") - before) / 1000 )))
  done
  local median
  median="$(printf '%s\n' "${startups[@]}" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}')"

  local pid started cpu ended hwm
  started="$(date +%s%6N)"
  "$saver" /s 2>/dev/null &
  pid=$!
  # The running share leaves out the start-up: from 2 s on, once the frames run.
  sleep 2
  local settled settledAt
  settled="$(awk '{print $14 + $15}' "/proc/$pid/stat")"
  settledAt="$(date +%s%6N)"
  sleep "$((seconds - 2))"
  cpu="$(awk '{print $14 + $15}' "/proc/$pid/stat")"
  ended="$(date +%s%6N)"
  hwm="$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true

  awk -v cpu="$cpu" -v ticks="$ticks" -v wall="$((ended - started))" -v seconds="$seconds" \
    -v running="$((cpu - settled))" -v runningWall="$((ended - settledAt))" \
    -v median="$median" -v all="${startups[*]}" -v hwm="$hwm" -v screen="$SCREEN" 'BEGIN {
    printf "screen %s\n", screen
    printf "CPU over %d s of /s: %.1f %% of one core (user + system %.2f s)\n", \
      seconds, 100 * cpu / ticks / (wall / 1e6), cpu / ticks
    printf "CPU once running (from 2 s on): %.1f %% of one core\n", \
      100 * running / ticks / (runningWall / 1e6)
    printf "start-up to the first presented frame: median %d ms (runs: %s ms)\n", median, all
    printf "peak memory (max RSS): %.1f MiB\n", hwm / 1024
  }'
}

if [ "${SAYLOOM_BENCH_INNER:-}" = 1 ]; then
  measure "$saver" "$seconds" "$starts"
else
  SAYLOOM_BENCH_INNER=1 SCREEN="$screen" exec xvfb-run -a -s "-screen 0 $screen" \
    "$0" "$dist" "$seconds" "$starts"
fi
