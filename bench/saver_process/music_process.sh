#!/usr/bin/env bash
# The saver with background music as a process, on a private Xvfb with SDL's dummy audio
# driver (which renders in real time, so the synthesizer's work counts):
#
#   music_process.sh cpu [DIST_DIR] [SECONDS] [ROUNDS]
#     CPU share of one core (the saver's user + system time, and the X server's, over wall
#     time, from 2 s after start) with music off and with music on in random play over one MP3
#     piece and one MIDI piece; the two runs alternate ROUNDS times; min and median of each.
#   music_process.sh memory [DIST_DIR] [MINUTES]
#     Resident anonymous memory (RssAnon) of one run of random play over the same two pieces,
#     sampled every 30 s; the growth over the last half of the run is the figure (goal for 20
#     minutes: under 256 KB over the last 10).
#
# The pieces are made here: a 4 s MP3 file of silent frames and a MIDI file of eight notes over
# 4 s, so a piece starts about every 5 s.
set -euo pipefail
mode="${1:?usage: music_process.sh cpu|memory [DIST_DIR] ...}"
dist="${2:-build/dist}"
saver="$(cd "$dist" && pwd)/ルミナーレ.scr"
[ -x "$saver" ] || { echo "music_process: no saver at $saver" >&2; exit 2; }
ticks="$(getconf CLK_TCK)"

root="$(mktemp -d)"
source "$(dirname "$0")/private_x_server.sh"
cleanup() {
  stop_server
  rm -rf "$root"
}
trap cleanup EXIT
start_server 1024x768x24 "$root"
export WINDIR="$root/Windows" SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
export SAYLOOM_MESSAGE_LOG="$root/messages.log"
data="$root/Brellwick/SayloomLumivaneSaverData"
mkdir -p "$WINDIR" "$data" "$root/music"

python3 - "$root/music" <<'EOF'
import struct, sys
folder = sys.argv[1]
# MPEG-1 layer III, 128 kbit/s, 44.1 kHz, stereo: 417-byte frames of 1152 samples, silent.
frame = b"\xff\xfb\x90" + bytes(414)
open(folder + "/piece.mp3", "wb").write(frame * (4 * 44100 // 1152 + 1))
def vlq(value):
    out = [value & 0x7F]
    while value > 0x7F:
        value >>= 7
        out.insert(0, 0x80 | (value & 0x7F))
    return bytes(out)
track = b"\x00\xff\x51\x03\x07\xa1\x20"  # 500000 us a quarter note, 480 ticks: 1 ms = 0.96 tick
for k in range(8):
    track += b"\x00\x90" + bytes([60 + k, 100]) + vlq(480) + b"\x80" + bytes([60 + k, 0])
track += b"\x00\xff\x2f\x00"
header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480)
open(folder + "/piece.mid", "wb").write(header + b"MTrk" + struct.pack(">I", len(track)) + track)
EOF

settings() {
  printf '[BGM]\r\nMusic=%s\r\nRandom=1\r\nMusicName=\r\nMusicFolda=%s\r\n' "$1" "$root/music" \
    >"$data/Settei.ini"
}

cpuTicks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
now() { date +%s%6N; }

# One run of SECONDS: the share of one core taken by the saver and by the X server.
cpuShare() {
  local seconds="$1" pid saver0 x0 at0 saver1 x1 at1
  "$saver" /s 2>/dev/null &
  pid=$!
  sleep 2
  saver0="$(cpuTicks "$pid")" x0="$(cpuTicks "$server")" at0="$(now)"
  sleep "$((seconds - 2))"
  saver1="$(cpuTicks "$pid")" x1="$(cpuTicks "$server")" at1="$(now)"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v s="$((saver1 - saver0))" -v x="$((x1 - x0))" -v t="$ticks" -v w="$((at1 - at0))" \
    'BEGIN { printf "%.2f %.2f\n", 100 * s / t / (w / 1e6), 100 * (s + x) / t / (w / 1e6) }'
}

summary() {
  sort -n | awk -v what="$1" '{ v[NR] = $1 } END {
    printf "%s: min %.1f %%, median %.1f %% of one core (%d runs)\n", what, v[1], v[int((NR + 1) / 2)], NR }'
}

case "$mode" in
cpu)
  seconds="${3:-20}" rounds="${4:-5}"
  : >"$root/off" && : >"$root/on"
  for ((round = 0; round < rounds; round++)); do
    settings 0 && cpuShare "$seconds" >>"$root/off"
    settings 1 && cpuShare "$seconds" >>"$root/on"
  done
  echo "CPU over ${seconds} s runs (from 2 s on), music off and on alternating:"
  awk '{print $1}' "$root/off" | summary "  saver, music off"
  awk '{print $1}' "$root/on" | summary "  saver, music on (random: one MP3, one MIDI)"
  awk '{print $2}' "$root/off" | summary "  saver + X server, music off"
  awk '{print $2}' "$root/on" | summary "  saver + X server, music on"
  ;;
memory)
  minutes="${3:-20}"
  settings 1
  "$saver" /s 2>/dev/null &
  pid=$!
  samples=$((minutes * 2))
  echo "minute RssAnon(KB)"
  for ((sample = 0; sample <= samples; sample++)); do
    kill -0 "$pid" 2>/dev/null || { echo "music_process: the saver ended" >&2; exit 1; }
    awk -v m="$(awk -v s="$sample" 'BEGIN { printf "%.1f", s / 2 }')" \
      '/^RssAnon/ { print m, $2 }' "/proc/$pid/status" | tee -a "$root/memory"
    [ "$sample" -lt "$samples" ] && sleep 30
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v half="$((samples / 2))" '{ kb[NR - 1] = $2 } END {
    last = NR - 1
    printf "RssAnon: start %d KB, at the half %d KB, end %d KB; growth over the last half %d KB\n",
      kb[0], kb[half], kb[last], kb[last] - kb[half] }' "$root/memory"
  ;;
*)
  echo "music_process: mode is cpu or memory" >&2
  exit 2
  ;;
esac
