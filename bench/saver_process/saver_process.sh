#!/usr/bin/env bash
# The running saver as a process: "/s" under Xvfb, its peak memory (maximum resident set), the
# start-up from process start to the first presented frame (median of several starts), and its
# CPU with the X server's share: user plus system time over wall time as a share of one core,
# the saver's own, the server's over the same window, and the two together. A comparable X
# screen-saver hack runs on the same kind of server, its runs interleaved with the saver's, as
# the anchor.
#
#   saver_process.sh [DIST_DIR] [SECONDS] [STARTS] [RUNS]
# Needs Xvfb; the screen is 1024 x 768 unless SAYLOOM_BENCH_SCREEN says otherwise; the hack is
# xscreensaver's galaxy on the root window unless SAYLOOM_BENCH_HACK names another command
# (another build's saver, "DIST/ルミナーレ.scr /s", compares two builds run by run);
# SAYLOOM_BENCH_XVFB_ARGS adds arguments to every server ("-extension MIT-SHM": no shared memory);
# SAYLOOM_BENCH_WM and SAYLOOM_BENCH_COMPOSITOR run a desktop on each (private_x_server.sh), whose
# CPU is counted with the server's.
# Each run gets a server of its own; its CPU is counted from 2 s on, once the frames run.
# The start-up is taken from just before the program is started to the moment it reports its
# first presented frame (SAYLOOM_TRACE_STARTUP makes it print that on standard error).
set -euo pipefail
dist="${1:-build/dist}"
seconds="${2:-20}"
starts="${3:-7}"
runs="${4:-3}"
screen="${SAYLOOM_BENCH_SCREEN:-1024x768x24}"
hack="${SAYLOOM_BENCH_HACK:-/usr/libexec/xscreensaver/galaxy -root}"
saver="$(cd "$dist" && pwd)/ルミナーレ.scr"
[ -x "$saver" ] || { echo "saver_process: no saver at $saver" >&2; exit 2; }
[ -x "${hack%% *}" ] || { echo "saver_process: no hack at ${hack%% *}" >&2; exit 2; }

windows="$(mktemp -d)"
source "$(dirname "$0")/private_x_server.sh"
cleanup() {
  stop_server
  rm -rf "$windows"
}
trap cleanup EXIT
export WINDIR="$windows/Windows" SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
export SAYLOOM_MESSAGE_LOG="$windows/messages.log"
mkdir -p "$WINDIR"
ticks="$(getconf CLK_TCK)"

# User plus system CPU ticks of a process and its threads.
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat"; }

median_of() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

startups=()
measure_startups() {
  start_server "$screen" "$windows"
  for ((i = 0; i < starts; i++)); do
    local before trace pid line
    trace="$windows/trace.$i"
    before="$(date +%s%6N)"
    SAYLOOM_TRACE_STARTUP=1 "$saver" /s 2>"$trace" &
    pid=$!
    line="$(first_frame_line "$trace" "$pid" 200)"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ -n "$line" ] || { echo "saver_process: no frame was presented" >&2; exit 1; }
    startups+=($((($(awk '{print $5}' <<<"$line") - before) / 1000)))
  done
  stop_server
}

# One run of a program on a server of its own: prints the program's and the server's CPU (with
# the desktop's) once running, as per-mille of one core, then the program's CPU over the whole
# run, its peak memory in KiB and whether a compositor owned the screen (1 or 0).
measure_run() {
  start_server "$screen" "$windows"
  local started pid settled served settledAt cpu serverCpu ended hwm composite=0
  started="$(date +%s%6N)"
  "$@" 2>/dev/null &
  pid=$!
  sleep 2
  settled="$(cpu_of "$pid")"
  served="$(($(cpu_of "$server") + $(desktop_cpu)))"
  settledAt="$(date +%s%6N)"
  ! composited || composite=1
  sleep "$((seconds - 2))"
  cpu="$(cpu_of "$pid")"
  serverCpu="$(($(cpu_of "$server") + $(desktop_cpu)))"
  ended="$(date +%s%6N)"
  hwm="$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  stop_server
  awk -v own="$((cpu - settled))" -v served="$((serverCpu - served))" -v cpu="$cpu" \
    -v ticks="$ticks" -v wall="$((ended - settledAt))" -v whole="$((ended - started))" \
    -v hwm="$hwm" -v composite="$composite" 'BEGIN {
    printf "%.1f %.1f %.1f %d %d\n", 1000 * own / ticks / (wall / 1e6),
      1000 * served / ticks / (wall / 1e6), 1000 * cpu / ticks / (whole / 1e6), hwm, composite
  }'
}

measure_startups
saverRuns="$windows/saver.runs"
hackRuns="$windows/hack.runs"
for ((run = 0; run < runs; run++)); do
  measure_run "$saver" /s >>"$saverRuns"
  # shellcheck disable=SC2086 # the hack's command line is split into its words
  measure_run $hack >>"$hackRuns"
done

# "min / median" of one column of a runs file, per-mille in, per cent out.
min_median() {
  awk -v c="$2" '{print $c}' "$1" | sort -n |
    awk '{v[NR] = $1} END {printf "%5.1f / %5.1f %%", v[1] / 10, v[int((NR + 1) / 2)] / 10}'
}

share_line() {
  awk '{print $1, $2, $1 + $2, $3, $4}' "$2" >"$2.sums"
  echo "$1 own $(min_median "$2.sums" 1)   X server$desktopShare $(min_median "$2.sums" 2)   total $(min_median "$2.sums" 3)"
}

desktopName="${SAYLOOM_BENCH_WM:-}${SAYLOOM_BENCH_COMPOSITOR:+ + $SAYLOOM_BENCH_COMPOSITOR}"
desktopShare="${desktopName:+ + desktop}"

echo "screen $screen${SAYLOOM_BENCH_XVFB_ARGS:+ (Xvfb $SAYLOOM_BENCH_XVFB_ARGS)}; $runs interleaved runs of $seconds s each, CPU from 2 s on as a share of one core, min / median:"
[ -z "$desktopName" ] ||
  echo "desktop: $desktopName; a compositor on the saver's screen in $(awk '{n += $5} END {print n}' "$saverRuns") of $runs runs"
share_line "saver" "$saverRuns"
share_line "hack " "$hackRuns"
echo "(the hack: $hack)"
echo "saver's own CPU over the whole $seconds s run: $(min_median "$saverRuns" 3)"
median="$(printf '%s\n' "${startups[@]}" | median_of)"
echo "start-up to the first presented frame: median $median ms (runs: ${startups[*]} ms)"
awk '{if ($4 > m) m = $4} END {printf "peak memory (max RSS): %.1f MiB\n", m / 1024}' "$saverRuns"
