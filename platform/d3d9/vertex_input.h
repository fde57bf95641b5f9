// Reading vertices by their flexible vertex format, and bringing them to the screen.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/rasterizer.h"

namespace d3d9 {

// Where the fields of one vertex lie; offsets of absent fields are -1.
struct VertexLayout {
  bool valid = false;
  bool transformed = false;
  UINT size = 0;
  int diffuse = -1;
  int texCoord = -1;
};

// The layout of `fvf`, with the texture coordinates of set `texCoordSet` for stage 0.
VertexLayout VertexLayoutOf(DWORD fvf, DWORD texCoordSet);

// Pre-transformed vertices pass as they are. Others go through world, view and projection to
// the viewport, with the colour of the fixed-function lighting when it is on (no lights exist,
// so that colour is the material's emissive plus the ambient light times its ambient).
struct VertexProcessing {
  VertexLayout layout;
  D3DMATRIX world;
  D3DMATRIX view;
  D3DMATRIX projection;
  D3DVIEWPORT9 viewport;
  D3DMATERIAL9 material;
  bool lighting;
  D3DCOLOR ambient;
  // False for a vertex on or behind the eye, which is not drawn.
  bool Process(const std::uint8_t *vertex, ScreenVertex *out) const;
};

} // namespace d3d9
