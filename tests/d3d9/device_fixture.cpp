/*
 * Opens a windowed hardware device with a scene already begun, on a 32-bit back buffer of the
 * given size. Tests can make textures from 32-bit texels, draw screen-space quads through
 * DrawPrimitiveUP and read the back buffer back as packed rows. The destructor ends the scene and
 * unbinds texture stage 0 before releasing the device, then calls d3d9::ResetAdapterSettings.
 */
#include "tests/d3d9/device_fixture.h"

#include <cstring>

namespace d3d9_test {

D3DPRESENT_PARAMETERS WindowedParameters(UINT width, UINT height, D3DFORMAT depth) {
  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferWidth = width;
  parameters.BackBufferHeight = height;
  parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.Windowed = TRUE;
  // D3DFMT_UNKNOWN asks for no depth buffer.
  parameters.EnableAutoDepthStencil = depth != D3DFMT_UNKNOWN;
  parameters.AutoDepthStencilFormat = depth;
  return parameters;
}

DeviceFixture::DeviceFixture(UINT width, UINT height, bool depth) : width(width), height(height) {
  d3d = Direct3DCreate9(D3D_SDK_VERSION);
  parameters = WindowedParameters(width, height, depth ? D3DFMT_D24X8 : D3DFMT_UNKNOWN);
  // If creation fails, neither the device nor the scene is set up, and the destructor tests both
  // pointers.
  if (d3d)
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, 0, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters,
                      &device);
  if (device)
    device->BeginScene();
}

DeviceFixture::~DeviceFixture() {
  if (device) {
    device->EndScene();
    device->SetTexture(0, nullptr);
    device->Release();
  }
  if (d3d)
    d3d->Release();
  d3d9::ResetAdapterSettings();
}

IDirect3DTexture9 *DeviceFixture::MakeTexture(UINT w, UINT h, const std::vector<D3DCOLOR> &texels,
                                              D3DFORMAT format) {
  IDirect3DTexture9 *texture = nullptr;
  device->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr);
  D3DLOCKED_RECT locked;
  texture->LockRect(0, &locked, nullptr, 0);
  // Each row copies w * 4 bytes from packed texels, so texels need w * h entries of a 32-bit
  // format. The locked pitch may be wider than w * 4.
  for (UINT y = 0; y < h; ++y)
    std::memcpy(static_cast<std::uint8_t *>(locked.pBits) + y * locked.Pitch, &texels[y * w],
                w * 4);
  texture->UnlockRect(0);
  return texture;
}

void DeviceFixture::DrawQuad(float left, float top, float right, float bottom, D3DCOLOR color,
                             float u0, float v0, float u1, float v1) {
  // The order top-left, top-right, bottom-left, bottom-right makes the strip two triangles that
  // cover the rectangle.
  SpriteVertex quad[4] = {{left, top, 0, 0.5f, color, 0, u0, v0},
                          {right, top, 0, 0.5f, color, 0, u1, v0},
                          {left, bottom, 0, 0.5f, color, 0, u0, v1},
                          {right, bottom, 0, 0.5f, color, 0, u1, v1}};
  device->SetFVF(kSpriteFvf);
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SpriteVertex));
}

std::vector<D3DCOLOR> DeviceFixture::ReadBackBuffer() {
  IDirect3DSurface9 *surface = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface);
  D3DLOCKED_RECT locked;
  surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
  std::vector<D3DCOLOR> pixels(width * height);
  // Rows are copied at width * 4 bytes, dropping pitch padding, so the result is row-major with
  // the top row first, as Pixel indexes it.
  for (UINT y = 0; y < height; ++y)
    std::memcpy(&pixels[y * width], static_cast<std::uint8_t *>(locked.pBits) + y * locked.Pitch,
                width * 4);
  surface->UnlockRect();
  surface->Release();
  return pixels;
}

D3DCOLOR DeviceFixture::Pixel(int x, int y) { return ReadBackBuffer()[y * width + x]; }

// QImage's Format_ARGB32 has the same 32-bit layout as D3DCOLOR, so rows copy as they are.
QImage PictureOf(const std::vector<D3DCOLOR> &pixels, UINT width, UINT height) {
  QImage picture(int(width), int(height), QImage::Format_ARGB32);
  for (UINT y = 0; y < height; ++y)
    std::memcpy(picture.scanLine(int(y)), &pixels[y * width], width * 4);
  return picture;
}

} // namespace d3d9_test
