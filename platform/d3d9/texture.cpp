/*
 * Implements the device's surfaces, textures, and vertex and index buffers. Textures and buffers
 * retain their device for their whole life, while a surface retains it only while its own count is
 * above zero. A texture owns its chain of levels, each forwarding reference counting to the
 * texture, and locking a level first has the device carry out held-back draws.
 */
#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/d3d9/objects.h"
#include "platform/d3d9/trace_names.h"

namespace d3d9 {
namespace {

// Counts levels down to 1 x 1 by halving the larger side each step: for 256 x 64 the sizes 256,
// 128, 64, 32, 16, 8, 4 and 2 each add one to the first, giving 9.
UINT FullChainLevels(UINT width, UINT height) {
  UINT levels = 1;
  for (UINT size = std::max(width, height); size > 1; size /= 2)
    ++levels;
  return levels;
}

} // namespace

void TraceReleaseOf(const char *interfaceName, ULONG left) {
  if (Tracing())
    TraceNote(std::string("Release(") + interfaceName + ") = " + std::to_string(left));
}

DeviceSurface::DeviceSurface(Device *device, UINT width, UINT height, D3DFORMAT format, DWORD usage)
    : device_(device), usage_(usage), width_(width), height_(height), format_(format) {
  // A depth format gets only a float buffer, with every value starting at 1.0, and no colour
  // store, so LockRect and UnlockRect fail for it.
  if (IsDepthFormat(format))
    depth.assign(std::size_t(width) * height, 1.0f);
  else
    target_.emplace(width, height, format);
}

ULONG DeviceSurface::AddRef() {
  // The device is retained only as the count leaves zero, and dropped in Release only as it
  // returns there, so a surface holds one device reference however many it has.
  if (count_++ == 0)
    device_->Retain();
  return count_;
}

ULONG DeviceSurface::Release() {
  // A release at zero returns 0 and leaves the device alone, so an extra Release cannot drop it
  // twice.
  if (count_ == 0)
    return 0;
  ULONG left = --count_;
  TraceReleaseOf("IDirect3DSurface9", left);
  if (left == 0)
    device_->Drop();
  return left;
}

HRESULT DeviceSurface::GetDevice(IDirect3DDevice9 **device) { return HandOut(device_, device); }

HRESULT DeviceSurface::GetDesc(D3DSURFACE_DESC *desc) {
  if (!desc)
    return D3DERR_INVALIDCALL;
  *desc = D3DSURFACE_DESC();
  desc->Format = format_;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = usage_;
  desc->Pool = D3DPOOL_DEFAULT;
  desc->Width = width_;
  desc->Height = height_;
  return D3D_OK;
}

// Depth buffers are not lockable; back buffers are, as with D3DPRESENTFLAG_LOCKABLE_BACKBUFFER.
HRESULT DeviceSurface::LockRect(D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) {
  if (!target_ || !target_->store().CanLock(locked, rect))
    return D3DERR_INVALIDCALL;
  device_->BeforeLock(flags);
  return target_->Lock(locked, rect, flags);
}

HRESULT DeviceSurface::UnlockRect() { return target_ ? target_->Unlock() : D3DERR_INVALIDCALL; }

TextureLevel::TextureLevel(Texture *texture, UINT width, UINT height, D3DFORMAT format)
    : pixels(width, height, format), texture_(texture) {}

ULONG TextureLevel::AddRef() { return texture_->AddRef(); }

ULONG TextureLevel::Release() {
  // The level goes with its texture; it must not be touched once the count is 0.
  return texture_->Release();
}

HRESULT TextureLevel::GetDevice(IDirect3DDevice9 **device) { return texture_->GetDevice(device); }

HRESULT TextureLevel::GetDesc(D3DSURFACE_DESC *desc) {
  if (!desc)
    return D3DERR_INVALIDCALL;
  *desc = D3DSURFACE_DESC();
  desc->Format = pixels.format();
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = texture_->usage();
  desc->Pool = texture_->pool();
  desc->Width = pixels.width();
  desc->Height = pixels.height();
  return D3D_OK;
}

HRESULT TextureLevel::LockRect(D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) {
  if (!pixels.CanLock(locked, rect))
    return D3DERR_INVALIDCALL;
  // Held-back draws may read this level, so they are carried out before its pixels can be written.
  texture_->BeforeChange();
  return pixels.Lock(locked, rect, flags);
}

HRESULT TextureLevel::UnlockRect() { return pixels.Unlock(); }

Texture::Texture(Device *device, UINT width, UINT height, UINT levels, DWORD usage,
                 D3DFORMAT format, D3DPOOL pool, int serial)
    : device_(device), usage_(usage), pool_(pool), serial_(serial) {
  device_->Retain();
  // A level count of 0 asks for the whole chain down to 1 x 1.
  UINT count = levels == 0 ? FullChainLevels(width, height) : levels;
  for (UINT i = 0; i < count; ++i) {
    levels_.push_back(new TextureLevel(this, width, height, format));
    // Each level halves both sides but never below 1: 8 x 2 gives 4 x 1, then 2 x 1, then 1 x 1.
    width = std::max(width / 2, 1u);
    height = std::max(height / 2, 1u);
  }
}

void Texture::BeforeChange() { device_->DrawHeldBack(); }

Texture::~Texture() {
  // Held-back draws may still read this texture, so they run first; the byte size is taken while
  // the levels exist, and the device is dropped last.
  BeforeChange();
  device_->ForgetTexture(ByteSize());
  for (TextureLevel *level : levels_)
    delete level;
  device_->Drop();
}

std::size_t Texture::ByteSize() const {
  std::size_t bytes = 0;
  for (const TextureLevel *level : levels_)
    bytes += level->pixels.byteSize();
  return bytes;
}

HRESULT Texture::GetDevice(IDirect3DDevice9 **device) { return HandOut(device_, device); }

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC *desc) {
  if (level >= levels_.size())
    return D3DERR_INVALIDCALL;
  return levels_[level]->GetDesc(desc);
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9 **surface) {
  if (!surface)
    return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (level >= levels_.size())
    return D3DERR_INVALIDCALL;
  AddRef();
  *surface = levels_[level];
  return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) {
  if (level >= levels_.size())
    return D3DERR_INVALIDCALL;
  return levels_[level]->LockRect(locked, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level) {
  if (level >= levels_.size())
    return D3DERR_INVALIDCALL;
  return levels_[level]->pixels.Unlock();
}

VertexBuffer::VertexBuffer(Device *device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : device_(device), bytes_(length) {
  device_->Retain();
  desc_.Usage = usage;
  desc_.Pool = pool;
  desc_.Size = length;
  desc_.FVF = fvf;
}

VertexBuffer::~VertexBuffer() { device_->Drop(); }

HRESULT VertexBuffer::GetDevice(IDirect3DDevice9 **device) { return HandOut(device_, device); }

namespace {

HRESULT LockBytes(std::vector<std::uint8_t> &bytes, UINT offset, UINT size, void **data) {
  // An offset equal to the length passes, so that a size of 0 there locks zero bytes at the end.
  if (!data || offset > bytes.size())
    return D3DERR_INVALIDCALL;
  // A size of 0 locks everything from the offset on.
  if (size == 0)
    size = UINT(bytes.size() - offset);
  // Compared with the room left after the offset rather than a sum of offset and size, which
  // cannot wrap: with 100 bytes at offset 40, a size of 60 passes and 61 fails.
  if (size > bytes.size() - offset)
    return D3DERR_INVALIDCALL;
  *data = bytes.data() + offset;
  return D3D_OK;
}

} // namespace

HRESULT VertexBuffer::Lock(UINT offset, UINT size, void **data, DWORD) {
  return LockBytes(bytes_, offset, size, data);
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC *desc) {
  if (!desc)
    return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

IndexBuffer::IndexBuffer(Device *device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : device_(device), bytes_(length) {
  device_->Retain();
  desc_.Format = format;
  desc_.Usage = usage;
  desc_.Pool = pool;
  desc_.Size = length;
}

IndexBuffer::~IndexBuffer() { device_->Drop(); }

HRESULT IndexBuffer::GetDevice(IDirect3DDevice9 **device) { return HandOut(device_, device); }

HRESULT IndexBuffer::Lock(UINT offset, UINT size, void **data, DWORD) {
  return LockBytes(bytes_, offset, size, data);
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC *desc) {
  if (!desc)
    return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

} // namespace d3d9
