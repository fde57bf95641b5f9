// The software adapter's objects behind the Direct3D 9 interfaces.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/pixel_store.h"
#include "platform/d3d9/rasterizer.h"
#include "platform/d3d9/render_target.h"
#include "platform/d3d9/repeated_opening.h"

namespace d3d9 {

class Device;
class Texture;

// A hand-counted object: it starts with one reference and is deleted when the last one goes.
void TraceReleaseOf(const char *interfaceName, ULONG left);

template <class Interface> class Counted : public Interface {
public:
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    TraceRelease(count_ - 1);
    return Drop();
  }
  // A release by the adapter itself (a stage letting go of its texture), not traced.
  ULONG Drop() {
    ULONG left = --count_;
    if (left == 0)
      delete this;
    return left;
  }

protected:
  virtual const char *InterfaceName() const = 0;
  void TraceRelease(ULONG left) const { TraceReleaseOf(InterfaceName(), left); }

private:
  ULONG count_ = 1;
};

// Gives `object` out through `out` with a reference of the caller's own, as every Get... that
// returns an object does.
template <class Interface, class Object> HRESULT HandOut(Object *object, Interface **out) {
  if (!out)
    return D3DERR_INVALIDCALL;
  object->AddRef();
  *out = object;
  return D3D_OK;
}

// Puts `object` (or nothing) in `slot` in place of what it held: the slot holds a reference of
// its own, which the adapter lets go untraced.
template <class Object> void Hold(Object *&slot, Object *object) {
  if (object)
    object->AddRef();
  if (slot)
    slot->Drop();
  slot = object;
}

// The capabilities the adapter reports for a device type (AdapterSettings decides the variable
// ones).
void FillCaps(D3DDEVTYPE deviceType, D3DCAPS9 *caps);
// Limits of those caps that the draw calls hold their callers to.
constexpr DWORD kMaxPrimitiveCount = 0xFFFFF;
constexpr DWORD kMaxStreamStride = 255;

class Direct3D final : public Counted<IDirect3D9> {
public:
  UINT GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags,
                               D3DADAPTER_IDENTIFIER9 *identifier) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE *mode) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                            DWORD usage, D3DRESOURCETYPE resourceType,
                            D3DFORMAT checkFormat) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat,
                                 D3DFORMAT depthStencilFormat) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9 *caps) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS *presentParameters,
                       IDirect3DDevice9 **device) override;

  // The full-screen mode of the device that holds the screen, if any.
  const D3DDISPLAYMODE *fullScreenMode = nullptr;

protected:
  const char *InterfaceName() const override { return "IDirect3D9"; }
};

// A surface of the device itself (back buffer, depth-stencil buffer): it lives as long as the
// device, and each outside reference to it holds the device.
class DeviceSurface final : public IDirect3DSurface9 {
public:
  DeviceSurface(Device *device, UINT width, UINT height, D3DFORMAT format, DWORD usage);
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9 **device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC *desc) override;
  HRESULT LockRect(D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  // A back buffer's pixels (a depth buffer has none), and a depth buffer's depths.
  RenderTarget &target() { return *target_; }
  std::vector<float> depth;

private:
  friend class Device;
  ~DeviceSurface() override = default;
  Device *device_;
  DWORD usage_;
  UINT width_;
  UINT height_;
  D3DFORMAT format_;
  std::optional<RenderTarget> target_;
  ULONG count_ = 0;
};

// One level of a texture as a surface; it counts with its texture.
class TextureLevel final : public IDirect3DSurface9 {
public:
  TextureLevel(Texture *texture, UINT width, UINT height, D3DFORMAT format);
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice9 **device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC *desc) override;
  HRESULT LockRect(D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  PixelStore pixels;

private:
  friend class Texture;
  ~TextureLevel() override = default;
  Texture *texture_;
};

class Texture final : public Counted<IDirect3DTexture9> {
public:
  Texture(Device *device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
          D3DPOOL pool, int serial);
  HRESULT GetDevice(IDirect3DDevice9 **device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC *desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9 **surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;

  TextureView View() const { return levels_[0]->pixels.View(); }
  std::size_t ByteSize() const;
  int serial() const { return serial_; }
  std::uint64_t version() const { return levels_[0]->pixels.version(); }
  // Before a level is written or the texture goes: draws the device holds back are done.
  void BeforeChange();
  DWORD usage() const { return usage_; }
  D3DPOOL pool() const { return pool_; }

protected:
  const char *InterfaceName() const override { return "IDirect3DTexture9"; }

private:
  ~Texture() override;
  Device *device_;
  DWORD usage_;
  D3DPOOL pool_;
  int serial_;
  std::vector<TextureLevel *> levels_;
};

class VertexBuffer final : public Counted<IDirect3DVertexBuffer9> {
public:
  VertexBuffer(Device *device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
  HRESULT GetDevice(IDirect3DDevice9 **device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void **data, DWORD flags) override;
  HRESULT Unlock() override { return D3D_OK; }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC *desc) override;
  const std::vector<std::uint8_t> &bytes() const { return bytes_; }

protected:
  const char *InterfaceName() const override { return "IDirect3DVertexBuffer9"; }

private:
  ~VertexBuffer() override;
  Device *device_;
  D3DVERTEXBUFFER_DESC desc_;
  std::vector<std::uint8_t> bytes_;
};

class IndexBuffer final : public Counted<IDirect3DIndexBuffer9> {
public:
  IndexBuffer(Device *device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  HRESULT GetDevice(IDirect3DDevice9 **device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void **data, DWORD flags) override;
  HRESULT Unlock() override { return D3D_OK; }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC *desc) override;
  const std::vector<std::uint8_t> &bytes() const { return bytes_; }
  D3DFORMAT format() const { return desc_.Format; }

protected:
  const char *InterfaceName() const override { return "IDirect3DIndexBuffer9"; }

private:
  ~IndexBuffer() override;
  Device *device_;
  D3DINDEXBUFFER_DESC desc_;
  std::vector<std::uint8_t> bytes_;
};

class Device final : public IDirect3DDevice9 {
public:
  Device(Direct3D *direct3D, D3DDEVTYPE deviceType, HWND focusWindow,
         const D3DPRESENT_PARAMETERS &parameters);

  ULONG AddRef() override;
  ULONG Release() override;
  // References that the device's own objects hold on it; not traced.
  void Retain() { ++count_; }
  void Drop();

  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT GetDirect3D(IDirect3D9 **direct3D) override;
  HRESULT GetDeviceCaps(D3DCAPS9 *caps) override;
  HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                        IDirect3DSurface9 **surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9 **surface) override;
  HRESULT Present(const RECT *sourceRect, const RECT *destRect, HWND destWindowOverride,
                  const RGNDATA *dirtyRegion) override;

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DTexture9 **texture, HANDLE *sharedHandle) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer9 **buffer, HANDLE *sharedHandle) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9 **buffer, HANDLE *sharedHandle) override;

  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT *rects, DWORD flags, D3DCOLOR color, float z,
                DWORD stencil) override;

  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX *matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT9 *viewport) override;
  HRESULT GetViewport(D3DVIEWPORT9 *viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL9 *material) override;
  HRESULT GetMaterial(D3DMATERIAL9 *material) override;

  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD *value) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9 *texture) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9 **texture) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD *value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD *value) override;

  HRESULT SetFVF(DWORD fvf) override;
  HRESULT GetFVF(DWORD *fvf) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9 *buffer, UINT offset,
                          UINT stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9 *indices) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                               UINT numVertices, UINT startIndex, UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void *vertexData,
                          UINT vertexStride) override;

  // Texture memory bookkeeping and creation serials, for GetAvailableTextureMem and the trace.
  void ForgetTexture(std::size_t bytes) { textureBytes_ -= bytes; }
  // A texture is about to change or go: draws held back are carried out first.
  void DrawHeldBack() { opening_->DrawHeldBack(); }
  // The back buffer is locked: everything is drawn first, and after a writable lock what it
  // holds is no longer only what the device drew.
  void BeforeLock(DWORD flags) {
    if (flags & D3DLOCK_READONLY)
      opening_->DrawHeldBack();
    else
      opening_->Forget();
  }

  static constexpr int kStages = 8;
  static constexpr int kSamplers = 16;

private:
  ~Device();
  void SetDefaultStates();
  DrawState BuildDrawState() const;
  HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const std::uint8_t *vertices,
               UINT stride, const std::uint8_t *indices, bool indices32, INT baseVertex,
               UINT vertexLimit);

  ULONG count_ = 1;
  Direct3D *direct3D_;
  D3DDEVTYPE deviceType_;
  D3DPRESENT_PARAMETERS parameters_;
  HWND window_;
  std::vector<DeviceSurface *> backBuffers_;
  DeviceSurface *depthStencil_ = nullptr;
  bool inScene_ = false;
  std::size_t textureBytes_ = 0;
  int nextTextureSerial_ = 1;

  std::array<DWORD, 256> renderStates_{};
  std::array<std::array<DWORD, 33>, kStages> stageStates_{};
  std::array<std::array<DWORD, 14>, kSamplers> samplerStates_{};
  std::array<Texture *, kStages> textures_{};
  D3DMATRIX world_{};
  D3DMATRIX view_{};
  D3DMATRIX projection_{};
  std::array<D3DMATRIX, 8> textureTransforms_{};
  D3DVIEWPORT9 viewport_;
  D3DMATERIAL9 material_;
  DWORD fvf_ = 0;
  VertexBuffer *stream_ = nullptr;
  UINT streamOffset_ = 0;
  UINT streamStride_ = 0;
  IndexBuffer *indices_ = nullptr;
  D3DDISPLAYMODE fullScreenMode_;
  std::unique_ptr<RepeatedOpening> opening_;
  RecordedDraw draw_;
};

} // namespace d3d9
