# A private Xvfb for the saver process benches, sourced by them. `start_server SCREEN FOLDER`
# starts one on a display number of its own (-displayfd), waits until it takes clients, and leaves
# its pid in $server and its display in $DISPLAY (FOLDER holds the number meanwhile);
# `stop_server` ends it. `first_frame_line TRACE PID TRIES` waits (TRIES times 50 ms at most)
# for the line a saver started with SAYLOOM_TRACE_STARTUP writes into TRACE at its first frame,
# and prints it; nothing when the saver PID ends or the tries run out first. SAYLOOM_BENCH_XVFB_ARGS adds arguments of its own to each server's
# command line (words split at spaces), e.g. "-extension MIT-SHM" for a server without shared
# memory, as a remote X server is.
server=""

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
}

stop_server() {
  [ -n "$server" ] || return 0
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
