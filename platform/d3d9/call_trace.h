// An optional record of the calls made to the software device, in order, one line per call:
// the method's name and its arguments, with Direct3D names for states and enumerations, e.g.
// "SetRenderState(D3DRS_ALPHABLENDENABLE, 1)", "SetTexture(0, texture#2)",
// "DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 32)", "Release(IDirect3DDevice9) = 0".
// Tests turn it on to check exact state sequences; it costs one test per call while off.
#pragma once

#include <string>
#include <vector>

namespace d3d9 {

// Starts a new, empty trace.
void StartTrace();
// Stops recording and hands over what was recorded.
std::vector<std::string> TakeTrace();
bool Tracing();
// Adds a line of the caller's own (a test's callback, say) so that it falls in place among the
// device's calls. Nothing happens while not tracing.
void TraceNote(const std::string &line);

} // namespace d3d9
