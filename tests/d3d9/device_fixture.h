// A software device of a given size for the d3d9 tests.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/adapter_settings.h"
#include "platform/d3d9/d3d9.h"

namespace d3d9_test {

struct SpriteVertex {
  float x, y, z, rhw;
  D3DCOLOR diffuse;
  D3DCOLOR specular;
  float u, v;
};
constexpr DWORD kSpriteFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// A windowed A8R8G8B8 back buffer of the given size, with a depth buffer of `depth` unless it is
// D3DFMT_UNKNOWN.
D3DPRESENT_PARAMETERS WindowedParameters(UINT width, UINT height, D3DFORMAT depth = D3DFMT_UNKNOWN);

// Owns a Direct3D object and a windowed device drawing into a back buffer of the given size,
// inside a scene; when it goes it also puts the adapter settings back to their defaults.
class DeviceFixture {
public:
  DeviceFixture(UINT width, UINT height, bool depth = false);
  ~DeviceFixture();
  IDirect3D9 *d3d = nullptr;
  IDirect3DDevice9 *device = nullptr;
  D3DPRESENT_PARAMETERS parameters{};

  // A managed A8R8G8B8 texture (unless another format is given) filled row by row from texels.
  IDirect3DTexture9 *MakeTexture(UINT width, UINT height, const std::vector<D3DCOLOR> &texels,
                                 D3DFORMAT format = D3DFMT_A8R8G8B8);
  // A quad as the sprite queue draws it: a strip TL, TR, BL, BR.
  void DrawQuad(float left, float top, float right, float bottom, D3DCOLOR color, float u0 = 0,
                float v0 = 0, float u1 = 1, float v1 = 1);
  std::vector<D3DCOLOR> ReadBackBuffer();
  D3DCOLOR Pixel(int x, int y);
  UINT width;
  UINT height;
};

// Back buffer pixels as a picture (ARGB32), for the golden pictures.
QImage PictureOf(const std::vector<D3DCOLOR> &pixels, UINT width, UINT height);

} // namespace d3d9_test
