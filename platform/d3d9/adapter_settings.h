// What the software adapter reports and which of its calls fail. A program gets a plain modern
// adapter; a test changes these settings (before Direct3DCreate9 or CreateDevice, as the case
// needs) to reach the paths of an older or failing one, and puts them back with
// ResetAdapterSettings.
#pragma once

#include <vector>

#include "platform/d3d9/d3d9.h"

namespace d3d9 {

struct AdapterSettings {
  // Direct3DCreate9 gives null.
  bool direct3DUnavailable = false;
  // Result of IDirect3D9::GetDeviceCaps (the caps record is still filled when it fails).
  HRESULT deviceCapsResult = D3D_OK;
  // Result of IDirect3D9::CreateDevice; any failure leaves the device pointer null.
  HRESULT createDeviceResult = D3D_OK;
  // What TestCooperativeLevel reports (D3DERR_DEVICELOST for a lost device).
  HRESULT cooperativeLevel = D3D_OK;

  bool hardwareTransformAndLight = true;
  bool blendOpCap = true;
  // D3DPTEXTURECAPS_POW2 and D3DPTEXTURECAPS_SQUAREONLY are added to TextureCaps when set, and
  // CreateTexture then refuses sizes that break them.
  bool texturePow2Only = false;
  bool textureSquareOnly = false;
  // The sides of the Direct3D 9 cards of DirectX 10 class (4096 refused a camera's pictures).
  UINT maxTextureWidth = 8192;
  UINT maxTextureHeight = 8192;
  // Texture formats that CheckDeviceFormat accepts and CreateTexture can make.
  std::vector<D3DFORMAT> textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4,
                                           D3DFMT_A1R5G5B5, D3DFMT_R5G6B5};
  // Depth formats that CheckDepthStencilMatch accepts.
  std::vector<D3DFORMAT> depthFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
  // Video memory that GetAvailableTextureMem counts down from as textures are made: that of the
  // same cards, room for a texture of the largest sides with its full chain of levels (341 MiB).
  UINT textureMemory = 512u * 1024 * 1024;
  // The desktop mode that GetAdapterDisplayMode reports; a width of 0 means the real screen's
  // size (1024 x 768 when there is no display).
  D3DDISPLAYMODE desktopMode = {0, 0, 60, D3DFMT_X8R8G8B8};
  // A frame that opens as the last one did is not drawn again where it repeats it (see
  // RepeatedOpening); off, every frame is drawn whole.
  bool reuseRepeatedOpening = true;
};

AdapterSettings &Settings();
void ResetAdapterSettings();

} // namespace d3d9
