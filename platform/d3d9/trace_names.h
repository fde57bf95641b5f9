// Formatting of the call trace: one line per call, with Direct3D names for the enumerations.
#pragma once

#include <string>
#include <type_traits>

#include "platform/d3d9/call_trace.h"
#include "platform/d3d9/d3d9.h"

namespace d3d9 {

std::string Hex(DWORD value);
std::string DeviceTypeName(D3DDEVTYPE type);
std::string FormatNumber(D3DFORMAT format);
std::string RenderStateName(D3DRENDERSTATETYPE state);
std::string StageStateName(D3DTEXTURESTAGESTATETYPE state);
std::string SamplerStateName(D3DSAMPLERSTATETYPE state);
std::string TransformName(D3DTRANSFORMSTATETYPE state);
std::string PrimitiveName(D3DPRIMITIVETYPE type);
std::string PoolName(D3DPOOL pool);
std::string FloatText(double value);

template <class Arg> void AppendTraceArg(std::string &line, const Arg &arg) {
  if constexpr (std::is_convertible_v<Arg, std::string>)
    line += std::string(arg);
  else if constexpr (std::is_floating_point_v<Arg>)
    line += FloatText(arg);
  else
    line += std::to_string(arg);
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
