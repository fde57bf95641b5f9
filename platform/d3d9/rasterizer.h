// The software device's rasterizer: triangles of screen-space vertices, filled row by row with
// pixel centres at integer coordinates and the top-left rule, shaded by texture stage 0, alpha
// test, depth test and blending. Everything is decided per draw, per triangle and per span (each
// span takes the first writer of its triangle's table that fits it); the per-pixel work runs in
// chunks through tight loops.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"

namespace d3d9 {

class DirtyTiles;

// An A8R8G8B8 picture the rasterizer reads texels from (pitch in pixels).
struct TextureView {
  const std::uint32_t *texels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
};

struct ColorBuffer {
  std::uint32_t *pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  // X8R8G8B8: the destination's alpha reads as 255 whatever the byte holds.
  bool opaqueAlpha = false;
  // A clear of the whole target put off until its rows are drawn: one byte per row still to be
  // cleared to clearColor (null when none is). A span over a whole such row that blends onto the
  // colour writes the blend straight away, without writing the colour and reading it back;
  // any other span clears its row first.
  std::uint8_t *rowsToClear = nullptr;
  std::uint32_t clearColor = 0;
  // The tiles a draw changes are marked dirty here, when the target keeps them.
  DirtyTiles *dirty = nullptr;
};

struct DepthBuffer {
  float *values = nullptr;
  int pitch = 0;
};

// The drawing rectangle, comparable.
struct ClipRect {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
  static ClipRect Of(const RECT &r) { return {r.left, r.top, r.right, r.bottom}; }
  bool operator==(const ClipRect &) const = default;
};

// What decides a draw's pixels, besides its vertices and what the target holds: two draws with
// equal pipeline states over the same vertices give the same pixels. A state added here is
// compared with the rest.
struct PipelineState {
  // Drawing is limited to this rectangle: the viewport within the render target.
  ClipRect clip;
  // The texture of stage 0 by its number and how often it was locked (0 and 0 when none).
  bool hasTexture = false;
  int textureSerial = 0;
  std::uint64_t textureVersion = 0;
  bool magLinear = false;
  bool minLinear = false;
  DWORD colorOp = D3DTOP_MODULATE;
  DWORD colorArg1 = D3DTA_TEXTURE;
  DWORD colorArg2 = D3DTA_CURRENT;
  DWORD alphaOp = D3DTOP_SELECTARG1;
  DWORD alphaArg1 = D3DTA_TEXTURE;
  DWORD alphaArg2 = D3DTA_CURRENT;
  D3DCOLOR textureFactor = 0xFFFFFFFF;
  bool alphaTest = false;
  DWORD alphaFunc = D3DCMP_ALWAYS;
  DWORD alphaRef = 0;
  bool depthTest = false;
  DWORD depthFunc = D3DCMP_LESSEQUAL;
  bool depthWrite = false;
  bool blend = false;
  DWORD srcBlend = D3DBLEND_ONE;
  DWORD destBlend = D3DBLEND_ZERO;
  DWORD blendOp = D3DBLENDOP_ADD;
  DWORD cullMode = D3DCULL_CCW;
  bool flatShading = false;
  bool operator==(const PipelineState &) const = default;
};

// The device's states, resolved once per draw call: the pipeline, and the buffers it reads and
// writes.
struct DrawState : PipelineState {
  ColorBuffer target;
  DepthBuffer depth;
  TextureView texture;
};

struct ScreenVertex {
  float x;
  float y;
  float z;
  float rhw;
  D3DCOLOR diffuse;
  float u;
  float v;
};

class Rasterizer {
public:
  // One triangle; `flipWinding` marks the odd triangles of a strip, whose order is reversed for
  // culling. `flatColor` is the colour of flat shading.
  void DrawTriangle(const DrawState &state, const ScreenVertex &a, const ScreenVertex &b,
                    const ScreenVertex &c, bool flipWinding, D3DCOLOR flatColor);
  // Two strip triangles a-b-c and b-c-d; a screen-aligned rectangle with affine texture
  // coordinates and one colour is filled as a rectangle, anything else as two triangles.
  void DrawStripQuad(const DrawState &state, const ScreenVertex &a, const ScreenVertex &b,
                     const ScreenVertex &c, const ScreenVertex &d);
};

// Fills `rect` of the target (already clipped) with one colour, and the depth buffer with z; the
// tiles of the rectangle are dirty.
void FillColor(const ColorBuffer &target, const RECT &rect, D3DCOLOR color);
void FillDepth(const DepthBuffer &depth, const RECT &rect, float z);

} // namespace d3d9
