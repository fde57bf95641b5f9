/*
 * Turns vertices in a flexible vertex format into screen vertices. VertexLayoutOf finds the byte
 * offsets of the diffuse colour and one texture-coordinate set and the vertex size; Process reads
 * one vertex through that layout, taking a pre-transformed position as it is or mapping it through
 * world, view and projection into the viewport, and with lighting rebuilds the colour.
 */
#include "platform/d3d9/vertex_input.h"

#include <algorithm>
#include <cstring>

namespace d3d9 {
namespace {

float ReadFloat(const std::uint8_t *at) {
  float value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

DWORD ReadColor(const std::uint8_t *at) {
  DWORD value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Floats per texture-coordinate set, from the two format bits of each set.
UINT TexCoordFloats(DWORD fvf, DWORD set) {
  // Format bits 0, 1, 2 and 3 give 2, 3, 4 and 1 floats; set 1's bits are 18 and 19.
  switch ((fvf >> (16 + 2 * set)) & 3) {
  case 1:
    return 3;
  case 2:
    return 4;
  case 3:
    return 1;
  default:
    return 2;
  }
}

void Transform(const float in[4], const D3DMATRIX &m, float out[4]) {
  for (int c = 0; c < 4; ++c)
    out[c] = in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c] + in[3] * m.m[3][c];
}

DWORD ToChannel(float value) { return DWORD(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

} // namespace

// For XYZ, diffuse and one texture set: position 12 bytes, colour at 12, coordinates at 16, size
// 24.
VertexLayout VertexLayoutOf(DWORD fvf, DWORD texCoordSet) {
  VertexLayout layout;
  UINT offset = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
  case D3DFVF_XYZRHW:
    layout.transformed = true;
    offset = 16;
    break;
  case D3DFVF_XYZ:
    offset = 12;
    break;
  default:
    return layout;
  }
  if (fvf & D3DFVF_NORMAL)
    offset += 12;
  if (fvf & D3DFVF_PSIZE)
    offset += 4;
  if (fvf & D3DFVF_DIFFUSE) {
    layout.diffuse = int(offset);
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR)
    offset += 4;
  DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if (sets > 8)
    return layout;
  for (DWORD set = 0; set < sets; ++set) {
    if (set == texCoordSet)
      layout.texCoord = int(offset);
    offset += 4 * TexCoordFloats(fvf, set);
  }
  layout.size = offset;
  layout.valid = true;
  return layout;
}

bool VertexProcessing::Process(const std::uint8_t *vertex, ScreenVertex *out) const {
  out->diffuse = layout.diffuse >= 0 ? ReadColor(vertex + layout.diffuse) : 0xFFFFFFFF;
  out->u = layout.texCoord >= 0 ? ReadFloat(vertex + layout.texCoord) : 0.0f;
  out->v = layout.texCoord >= 0 ? ReadFloat(vertex + layout.texCoord + 4) : 0.0f;
  if (layout.transformed) {
    out->x = ReadFloat(vertex);
    out->y = ReadFloat(vertex + 4);
    out->z = ReadFloat(vertex + 8);
    out->rhw = ReadFloat(vertex + 12);
    return true;
  }
  float position[4] = {ReadFloat(vertex), ReadFloat(vertex + 4), ReadFloat(vertex + 8), 1.0f};
  float inWorld[4], inView[4], clip[4];
  Transform(position, world, inWorld);
  Transform(inWorld, view, inView);
  Transform(inView, projection, clip);
  // A w of zero or below rejects the vertex, and so does NaN, since the comparison fails for it.
  if (!(clip[3] > 0.0f))
    return false;
  float rhw = 1.0f / clip[3];
  // Clip x from -1 to 1 maps to X through X + Width, and y is flipped: clip y of 1 lands on the
  // viewport's top edge Y.
  out->x = float(viewport.X) + (1.0f + clip[0] * rhw) * 0.5f * float(viewport.Width);
  out->y = float(viewport.Y) + (1.0f - clip[1] * rhw) * 0.5f * float(viewport.Height);
  out->z = viewport.MinZ + clip[2] * rhw * (viewport.MaxZ - viewport.MinZ);
  out->rhw = rhw;
  if (lighting) {
    auto channel = [&](float emissive, float materialAmbient, int shift) {
      return ToChannel(emissive + materialAmbient * float((ambient >> shift) & 0xFF) / 255.0f);
    };
    // Lit colour keeps the vertex alpha if it has a colour, else the material's diffuse alpha;
    // each channel is emissive plus material ambient times ambient light, so 0.2 + 0.5 under full
    // light is 179.
    DWORD alpha = layout.diffuse >= 0 ? out->diffuse >> 24 : ToChannel(material.Diffuse.a);
    out->diffuse = (alpha << 24) | (channel(material.Emissive.r, material.Ambient.r, 16) << 16) |
                   (channel(material.Emissive.g, material.Ambient.g, 8) << 8) |
                   channel(material.Emissive.b, material.Ambient.b, 0);
  }
  return true;
}

} // namespace d3d9
