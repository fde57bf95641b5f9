// Formatting of the call trace: one line per call, with Direct3D names for the enumerations.
#pragma once

#include <string>
#include <type_traits>

#include "platform/d3d9/call_trace.h"
#include "platform/d3d9/d3d9.h"

namespace d3d9 {

// A value the trace shows in hexadecimal.
struct Hex {
  DWORD value;
};

// The trace's text for an argument; a call passes its arguments as they are, and they are named
// only while a trace records, so that a call costs no more than the test while none does.
std::string TraceName(Hex value);
std::string TraceName(D3DDEVTYPE type);
std::string TraceName(D3DFORMAT format);
std::string TraceName(D3DRENDERSTATETYPE state);
std::string TraceName(D3DTEXTURESTAGESTATETYPE state);
std::string TraceName(D3DSAMPLERSTATETYPE state);
std::string TraceName(D3DTRANSFORMSTATETYPE state);
std::string TraceName(D3DPRIMITIVETYPE type);
std::string TraceName(D3DPOOL pool);
class Texture;
std::string TraceName(const Texture *texture);
std::string FloatText(double value);

template <class Arg> void AppendTraceArg(std::string &line, const Arg &arg) {
  if constexpr (std::is_convertible_v<Arg, std::string>)
    line += std::string(arg);
  else if constexpr (std::is_floating_point_v<Arg>)
    line += FloatText(arg);
  else if constexpr (std::is_arithmetic_v<Arg>)
    line += std::to_string(arg);
  else
    line += TraceName(arg);
}

template <class... Args> void Trace(const char *method, const Args &...args) {
  if (!Tracing())
    return;
  std::string line = method;
  line += '(';
  bool first = true;
  ((line += first ? "" : ", ", first = false, AppendTraceArg(line, args)), ...);
  line += ')';
  TraceNote(line);
}

} // namespace d3d9
