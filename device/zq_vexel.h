// TZQVexel: the component that gives one form a Direct3D 9 device, first windowed at the form's
// client size and then, on request, full screen. It owns the Direct3D object, the device, its
// back buffers and depth-stencil surface, and the registry of device-dependent resources, whose
// release callbacks run before a device goes and whose rebuild callbacks run once a new one
// exists.
#pragma once

#include "device/debug_log.h"
#include "device/resource_registry.h"
#include "platform/d3d9/d3d9.h"
#include "platform/vcl/forms.h"

#include <cstdint>
#include <memory>
#include <vector>

// The texture-format preference list the saver gives every texture.
extern const std::vector<D3DFORMAT> AlphaTextureFormats;

class TZQVexel : public TComponent {
public:
  explicit TZQVexel(TComponent *AOwner);
  ~TZQVexel() override;
  TZQVexel(const TZQVexel &) = delete;
  TZQVexel &operator=(const TZQVexel &) = delete;

  // Runs once the owner form and the component's properties are in place: creates the Direct3D
  // object and a windowed device of the form's client size, and shows the form at that size.
  void Loaded() override;

  TZQDebugOption GetDebugOption() const { return DebugOption; }
  void SetDebugOption(TZQDebugOption Value);

  void ToFullScreenMode(UINT Width, UINT Height, D3DFORMAT Format,
                        const std::vector<D3DFORMAT> &DepthFormats, UINT RefreshRate,
                        UINT PresentationInterval, D3DSWAPEFFECT SwapEffect,
                        D3DMULTISAMPLE_TYPE MultiSample, UINT Adapter);
  void ToWindowMode(UINT Width, UINT Height, const std::vector<D3DFORMAT> &DepthFormats,
                    UINT PresentationInterval, D3DSWAPEFFECT SwapEffect,
                    D3DMULTISAMPLE_TYPE MultiSample, UINT Adapter);
  // The back buffer without a new reference; null for an index the current device lacks.
  IDirect3DSurface9 *GetBackBuffer(std::int32_t Index) const;
  D3DDISPLAYMODE GetDisplayMode(UINT Adapter) const;
  void InitScreenMode(UINT Adapter, bool Windowed, const D3DDISPLAYMODE &Mode,
                      D3DMULTISAMPLE_TYPE MultiSample, const std::vector<D3DFORMAT> &DepthFormats,
                      D3DSWAPEFFECT SwapEffect, UINT PresentationInterval);
  void CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND FocusWindow, DWORD BehaviorFlags,
                    D3DPRESENT_PARAMETERS &PresentParameters);
  void ReleaseDevice();

  std::int32_t RegisterResource(TObject *Obj, const AnsiString &Name, TZQMethod OnRelease,
                                TZQMethod OnRebuild, TZQMethod OnLost, TZQMethod OnReset);
  void UnregisterResource(std::int32_t ID);
  void ReleaseAllResources();
  void RebuildAllResources();

  IDirect3D9 *D3D = nullptr;
  IDirect3DDevice9 *Device = nullptr;
  std::vector<IDirect3DSurface9 *> BackBuffers;
  IDirect3DSurface9 *DepthStencilSurface = nullptr;
  std::int32_t BackBufferCount = 0;
  TZQDebugOption DebugOption;
  bool UseREFDevice = false;
  bool UseSoftwareVertexProcessing = false;
  bool Windowed = false;
  D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
  UINT Width = 0;
  UINT Height = 0;
  TForm *Window = nullptr;
  D3DPRESENT_PARAMETERS PresentParameters{};
  UINT Adapter = 0;
  D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
  std::int32_t NextResourceID = 0;
  std::vector<std::unique_ptr<TZQResourceDesc>> Resources;

private:
  D3DFORMAT FindDepthStencilFormat(UINT adapter, D3DDEVTYPE deviceType,
                                   const D3DPRESENT_PARAMETERS &parameters,
                                   const std::vector<D3DFORMAT> &depthFormats) const;
  void LogAdapter(UINT adapter) const;
  void ReleaseBackBuffers();
  void FreeLeftoverResources();
  void ReleaseWithoutLog();
};
