#!/usr/bin/env bash
# The saver's start-up with a large background: "/s" under Xvfb with each picture as Haikei.jpg,
# the shipped 800 x 600 one first as the anchor, then camera photographs (6000 x 4000 to
# 9000 x 6000) and panoramas (12000 x 3000 to 30000 x 3000), their starts taking turns. For each:
# the start-up from process start to the first presented frame (SAYLOOM_TRACE_STARTUP), as a
# ratio to the shipped picture's too, and the peak memory (maximum resident set, read at that
# frame, after the start-up's decoding and copies), min / median of the starts. Then the headers
# alone of a picture claiming 65296 x 4099: the time to the end of the program and its peak memory
# (GNU time), which should show the JPEG error at once.
#
#   background_startup.sh DIST_DIR BACKGROUND_PICTURES [STARTS]
# BACKGROUND_PICTURES is the bench's picture writer (bench/saver_process/background_pictures).
# SAYLOOM_BENCH_BEFORE names the shipped folder of another build (an older one) whose starts take
# turns with this build's, picture by picture.
set -euo pipefail
dist="$(cd "${1:?DIST_DIR}" && pwd)"
writer="${2:?BACKGROUND_PICTURES}"
starts="${3:-5}"
screen="${SAYLOOM_BENCH_SCREEN:-1024x768x24}"
[ -x /usr/bin/time ] || { echo "background_startup: needs GNU time (/usr/bin/time)" >&2; exit 2; }

work="$(mktemp -d)"
source "$(dirname "$0")/private_x_server.sh"
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT
builds=(this)
cp -r "$dist" "$work/this"
if [ -n "${SAYLOOM_BENCH_BEFORE:-}" ]; then
  builds+=(before)
  cp -r "$SAYLOOM_BENCH_BEFORE" "$work/before"
fi
mkdir -p "$work/pictures" "$work/Windows"
cp "$work/this/SayloomLumivaneSaverData/Haikei.jpg" "$work/pictures/shipped_800x600.jpg"
"$writer" "$work/pictures"
export WINDIR="$work/Windows" SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
export SAYLOOM_MESSAGE_LOG="$work/messages.log"
pictures=(shipped_800x600 camera_6000x4000 camera_8000x6000 camera_9000x6000 panorama_12000x3000
  panorama_16384x4096 panorama_30000x3000)
ticks="$(getconf CLK_TCK)"

# One start of build $1 with picture $2 as the background: prints the milliseconds to the first
# presented frame, the CPU milliseconds (user plus system) spent by then and the peak memory in
# KiB.
start_once() {
  local saver="$work/$1/ルミナーレ.scr"
  cp "$work/pictures/$2.jpg" "$work/$1/SayloomLumivaneSaverData/Haikei.jpg"
  local trace="$work/trace" before pid line hwm cpu
  : >"$trace" # emptied here, not by the start in the background, which the wait could outrun
  before="$(date +%s%6N)"
  SAYLOOM_TRACE_STARTUP=1 "$saver" /s 2>"$trace" &
  pid=$!
  line="$(first_frame_line "$trace" "$pid" 1200)"
  hwm="$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)"
  cpu="$(awk -v ticks="$ticks" '{print int(($14 + $15) * 1000 / ticks)}' "/proc/$pid/stat" 2>/dev/null ||
    echo 0)"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # A build that refuses the picture ends without a frame.
  [ -n "$line" ] || { echo "none"; return; }
  echo "$((($(awk '{print $5}' <<<"$line") - before) / 1000)) $cpu $hwm"
}

start_server "$screen" "$work"
for ((run = 0; run < starts; run++)); do
  for picture in "${pictures[@]}"; do
    for build in "${builds[@]}"; do
      start_once "$build" "$picture" >>"$work/$build.$picture.runs"
    done
  done
done

# "min / median" of one column of a runs file.
min_median() {
  awk -v c="$2" '{print $c}' "$1" | sort -n |
    awk -v scale="$3" '{v[NR] = $1} END {printf "%.1f / %.1f", v[1] / scale, v[int((NR + 1) / 2)] / scale}'
}

# "min / median" of the first column of a runs file divided by the median of another's.
ratio_min_median() {
  local anchor
  anchor="$(awk '{print $1}' "$2" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')"
  awk '{print $1}' "$1" | sort -n |
    awk -v a="$anchor" '{v[NR] = $1} END {printf "%.2f / %.2f", v[1] / a, v[int((NR + 1) / 2)] / a}'
}

echo "screen $screen; $starts starts of each, taking turns, min / median:"
for picture in "${pictures[@]}"; do
  for build in "${builds[@]}"; do
    runs="$work/$build.$picture.runs"
    label="$picture"
    [ "${#builds[@]}" -eq 1 ] || label="$picture ($build)"
    if grep -q none "$runs"; then
      printf '%-31s %8d bytes  no frame presented\n' "$label" \
        "$(stat -c %s "$work/pictures/$picture.jpg")"
      continue
    fi
    printf '%-31s %8d bytes  to the first frame %s ms (CPU %s ms, %s of the shipped picture'"'"'s)  peak memory %s MiB\n' \
      "$label" "$(stat -c %s "$work/pictures/$picture.jpg")" \
      "$(min_median "$runs" 1 1)" "$(min_median "$runs" 2 1)" \
      "$(ratio_min_median "$runs" "$work/$build.shipped_800x600.runs")" \
      "$(min_median "$runs" 3 1024)"
  done
done

for build in "${builds[@]}"; do
  cp "$work/pictures/claims_65296x4099.jpg" "$work/$build/SayloomLumivaneSaverData/Haikei.jpg"
  : >"$SAYLOOM_MESSAGE_LOG"
  code=0
  /usr/bin/time -f "%e %M" -o "$work/refused" "$work/$build/ルミナーレ.scr" /s 2>/dev/null || code=$?
  read -r seconds peak < <(tail -n1 "$work/refused")
  printf '%-31s %8d bytes  ended with %d after %s s, peak memory %.1f MiB; message: %s\n' \
    "claims_65296x4099 ($build)" "$(stat -c %s "$work/pictures/claims_65296x4099.jpg")" "$code" \
    "$seconds" "$(awk -v k="$peak" 'BEGIN {print k / 1024}')" "$(head -c 200 "$SAYLOOM_MESSAGE_LOG")"
done
