# A private Xvfb for the saver process benches, sourced by them. `start_server SCREEN FOLDER`
# starts one on a display number of its own (-displayfd), waits until it takes clients, and leaves
# its pid in $server and its display in $DISPLAY (FOLDER holds the number meanwhile);
# `stop_server` ends it. `first_frame_line TRACE PID TRIES` waits (TRIES times 50 ms at most)
# for the line a saver started with SAYLOOM_TRACE_STARTUP writes into TRACE at its first frame,
# and prints it; nothing when the saver PID ends or the tries run out first. SAYLOOM_BENCH_XVFB_ARGS adds arguments of its own to each server's
# command line (words split at spaces), e.g. "-extension MIT-SHM" for a server without shared
# memory, as a remote X server is.
#
# A desktop can run on each server, started once it takes clients and ended with it:
# SAYLOOM_BENCH_WM names a window manager ("openbox"; xfwm4 wants a session bus for its settings:
# "dbus-run-session -- xfwm4 --compositor=on"), waited for until it manages the screen, and
# SAYLOOM_BENCH_COMPOSITOR a compositor started after it ("picom", "picom --unredir-if-possible"),
# waited for until it composites the screen. `desktop_cpu` prints the CPU ticks the desktop's
# processes have spent (with their children: xfwm4 runs below its session bus), counted with the
# server's; `composited` says whether a compositor owns the screen.
server=""
desktop=()

start_server() {
  local number="$2/display"
  rm -f "$number"
  # shellcheck disable=SC2086 # the extra arguments are split into their words
  Xvfb -displayfd 3 -screen 0 "$1" -noreset -nolisten tcp ${SAYLOOM_BENCH_XVFB_ARGS:-} \
    3>"$number" 2>/dev/null &
  server=$!
  for ((wait = 0; wait < 200; wait++)); do
    [ -s "$number" ] && break
    sleep 0.05
  done
  [ -s "$number" ] || { echo "$(basename "$0"): Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$number")"
  start_desktop
}

# Whether the screen has a compositor: one owns the composite manager's selection of screen 0.
composited() {
  python3 - <<'PYTHON'
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XGetSelectionOwner.restype = ctypes.c_ulong
display = x11.XOpenDisplay(None)
sys.exit(0 if display and x11.XGetSelectionOwner(display, x11.XInternAtom(display, b"_NET_WM_CM_S0", 0)) else 1)
PYTHON
}

# Waits (100 times 50 ms at most) until the command succeeds; fails with the message otherwise.
wait_for() {
  local message="$1" wait
  shift
  for ((wait = 0; wait < 100; wait++)); do
    "$@" && return 0
    sleep 0.05
  done
  echo "$(basename "$0"): $message" >&2
  exit 1
}

managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

start_desktop() {
  if [ -n "${SAYLOOM_BENCH_WM:-}" ]; then
    # shellcheck disable=SC2086 # the command line is split into its words
    ${SAYLOOM_BENCH_WM} >/dev/null 2>&1 &
    desktop+=($!)
    wait_for "$SAYLOOM_BENCH_WM does not manage the screen" managed
  fi
  if [ -n "${SAYLOOM_BENCH_COMPOSITOR:-}" ]; then
    # shellcheck disable=SC2086 # the command line is split into its words
    ${SAYLOOM_BENCH_COMPOSITOR} >/dev/null 2>&1 &
    desktop+=($!)
    wait_for "$SAYLOOM_BENCH_COMPOSITOR does not composite the screen" composited
  fi
}

# A process and all below it.
process_tree() {
  local child
  echo "$1"
  for child in $(pgrep -P "$1"); do
    process_tree "$child"
  done
}

desktop_cpu() {
  local ticks=0 pid
  for pid in $(for top in "${desktop[@]}"; do process_tree "$top"; done); do
    ticks=$((ticks + $(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)))
  done
  echo "$ticks"
}

stop_server() {
  [ -n "$server" ] || return 0
  local pid
  for pid in $(for top in "${desktop[@]}"; do process_tree "$top"; done); do
    kill "$pid" 2>/dev/null || true
  done
  desktop=()
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=""
}

first_frame_line() {
  local line wait
  for ((wait = 0; wait < $3; wait++)); do
    line="$(grep -s -m1 'first frame presented at' "$1" || true)"
    [ -n "$line" ] && break
    kill -0 "$2" 2>/dev/null || break
    sleep 0.05
  done
  echo "$line"
}
