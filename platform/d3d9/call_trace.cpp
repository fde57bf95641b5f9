/*
 * One function-local record holds the switch and the lines; StartTrace clears and starts it,
 * TakeTrace stops it and moves the lines out.
 */
#include "platform/d3d9/call_trace.h"

namespace d3d9 {
namespace {

struct TraceState {
  bool on = false;
  std::vector<std::string> lines;
};

TraceState &State() {
  static TraceState state;
  return state;
}

} // namespace

void StartTrace() {
  State().lines.clear();
  State().on = true;
}

std::vector<std::string> TakeTrace() {
  State().on = false;
  return std::move(State().lines);
}

bool Tracing() { return State().on; }

void TraceNote(const std::string &line) {
  if (State().on)
    State().lines.push_back(line);
}

} // namespace d3d9
