#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/d3d9/objects.h"
#include "platform/d3d9/trace_names.h"

namespace d3d9 {
namespace {

// Rows start on 16-byte boundaries, as display memory usually has them, so that a caller that
// takes the pitch for width x bytes per pixel shows up at once.
constexpr int kRowAlignment = 16;

int BytesPerPixel(D3DFORMAT format) {
  switch (format) {
  case D3DFMT_A8R8G8B8:
  case D3DFMT_X8R8G8B8:
  case D3DFMT_D32:
  case D3DFMT_D24S8:
  case D3DFMT_D24X8:
  case D3DFMT_D24X4S4:
    return 4;
  case D3DFMT_R5G6B5:
  case D3DFMT_A1R5G5B5:
  case D3DFMT_A4R4G4B4:
  case D3DFMT_D16:
  case D3DFMT_D16_LOCKABLE:
  case D3DFMT_D15S1:
    return 2;
  default:
    return 0;
  }
}

std::uint32_t Widen(std::uint32_t value, int bits) { return value * 255 / ((1u << bits) - 1); }

// One stored pixel as an A8R8G8B8 colour.
std::uint32_t DecodePixel(D3DFORMAT format, const std::uint8_t *bytes) {
  std::uint32_t p = bytes[0] | (std::uint32_t(bytes[1]) << 8);
  switch (format) {
  case D3DFMT_X8R8G8B8:
    return 0xFF000000u | p | (std::uint32_t(bytes[2]) << 16);
  case D3DFMT_R5G6B5:
    return 0xFF000000u | (Widen(p >> 11, 5) << 16) | (Widen((p >> 5) & 0x3F, 6) << 8) |
           Widen(p & 0x1F, 5);
  case D3DFMT_A1R5G5B5:
    return ((p & 0x8000) ? 0xFF000000u : 0) | (Widen((p >> 10) & 0x1F, 5) << 16) |
           (Widen((p >> 5) & 0x1F, 5) << 8) | Widen(p & 0x1F, 5);
  case D3DFMT_A4R4G4B4:
    return (Widen(p >> 12, 4) << 24) | (Widen((p >> 8) & 0xF, 4) << 16) |
           (Widen((p >> 4) & 0xF, 4) << 8) | Widen(p & 0xF, 4);
  default:
    return 0;
  }
}

bool IsDepthFormat(D3DFORMAT format) {
  return format == D3DFMT_D16 || format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D15S1 ||
         format == D3DFMT_D24S8 || format == D3DFMT_D24X8 || format == D3DFMT_D24X4S4 ||
         format == D3DFMT_D32;
}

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

PixelStore::PixelStore(UINT width, UINT height, D3DFORMAT format)
    : width_(width), height_(height), format_(format), bytesPerPixel_(BytesPerPixel(format)) {
  int rowBytes = int(width) * bytesPerPixel_;
  pitch_ = (rowBytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  bits_.assign(std::size_t(pitch_) * height, 0);
  // 32-bit colour formats are read in place; the others through a decoded copy.
  if (format != D3DFMT_A8R8G8B8 && bytesPerPixel_ > 0 && !IsDepthFormat(format)) {
    decoded_.assign(std::size_t(width) * height, 0);
    RefreshView({0, 0, LONG(width), LONG(height)});
  }
}

TextureView PixelStore::View() const {
  if (decoded_.empty())
    return {reinterpret_cast<const std::uint32_t *>(bits_.data()), int(width_), int(height_),
            pitch_ / 4};
  return {decoded_.data(), int(width_), int(height_), int(width_)};
}

ColorBuffer PixelStore::Target() {
  return {reinterpret_cast<std::uint32_t *>(bits_.data()),
          int(width_),
          int(height_),
          pitch_ / 4,
          format_ == D3DFMT_X8R8G8B8,
          clearDue_ ? rowsToClear_.data() : nullptr,
          clearColor_,
          changedTiles_.empty() ? nullptr : changedTiles_.data(),
          tileColumns()};
}

int PixelStore::tileColumns() const {
  return (int(width_) + win32::ChangedTiles::kSize - 1) / win32::ChangedTiles::kSize;
}

std::size_t PixelStore::tileCount() const {
  return std::size_t(tileColumns()) *
         ((height_ + win32::ChangedTiles::kSize - 1) / win32::ChangedTiles::kSize);
}

void PixelStore::FlagTiles(const std::uint8_t *tiles) {
  for (std::size_t i = 0; i < changedTiles_.size(); ++i)
    changedTiles_[i] |= tiles[i];
}

void PixelStore::CountChanges() {
  changedTiles_.assign(tileCount(), 1);
  changesSince_ = 0;
}

void PixelStore::CountChangesFrom(std::uint64_t picture) {
  std::fill(changedTiles_.begin(), changedTiles_.end(), 0);
  changesSince_ = picture;
#ifndef NDEBUG
  shown_ = bits_;
#endif
}

#ifndef NDEBUG
bool PixelStore::UnflaggedTilesHoldShownPicture() const {
  if (changesSince_ == 0)
    return true;
  constexpr int kTile = win32::ChangedTiles::kSize;
  for (UINT y = 0; y < height_; ++y)
    for (UINT x = 0; x < width_; ++x) {
      const std::size_t at = std::size_t(y) * pitch_ + x * bytesPerPixel_;
      if (!changedTiles_[y / kTile * tileColumns() + x / kTile] &&
          std::memcmp(&bits_[at], &shown_[at], bytesPerPixel_) != 0)
        return false;
    }
  return true;
}
#endif

// A row that waits for the clear keeps what it holds until it is drawn, which the spans onto the
// clear compare with as the picture last shown.
void PixelStore::ClearLater(std::uint32_t color) {
  assert(UnflaggedTilesHoldShownPicture());
  rowsToClear_.assign(height_, 1);
  clearColor_ = color;
  clearDue_ = true;
}

void PixelStore::Settle() {
  if (!clearDue_)
    return;
  clearDue_ = false;
  ColorBuffer target = Target();
  for (UINT y = 0; y < height_; ++y)
    if (rowsToClear_[y])
      FillColor(target, {0, LONG(y), LONG(width_), LONG(y + 1)}, clearColor_);
}

bool PixelStore::CanLock(const D3DLOCKED_RECT *locked, const RECT *rect) const {
  if (!locked || locked_ || bytesPerPixel_ == 0)
    return false;
  return !rect || (rect->left >= 0 && rect->top >= 0 && rect->left <= rect->right &&
                   rect->top <= rect->bottom && rect->right <= LONG(width_) &&
                   rect->bottom <= LONG(height_));
}

HRESULT PixelStore::Lock(D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) {
  if (!CanLock(locked, rect))
    return D3DERR_INVALIDCALL;
  Settle();
  const RECT area = rect ? *rect : RECT{0, 0, LONG(width_), LONG(height_)};
  locked->Pitch = pitch_;
  locked->pBits = bits_.data() + std::size_t(area.top) * pitch_ + area.left * bytesPerPixel_;
  locked_ = true;
  ++version_;
  lockWrites_ = (flags & D3DLOCK_READONLY) == 0;
  lockArea_ = area;
  // What the caller writes is not seen: every tile counts as changed.
  if (lockWrites_)
    std::fill(changedTiles_.begin(), changedTiles_.end(), 1);
  return D3D_OK;
}

HRESULT PixelStore::Unlock() {
  if (!locked_)
    return D3DERR_INVALIDCALL;
  locked_ = false;
  if (lockWrites_ && !decoded_.empty())
    RefreshView(lockArea_);
  return D3D_OK;
}

void PixelStore::RefreshView(const RECT &area) {
  if (format_ == D3DFMT_X8R8G8B8) {
    for (LONG y = area.top; y < area.bottom; ++y) {
      const std::uint32_t *from =
          reinterpret_cast<const std::uint32_t *>(bits_.data() + std::size_t(y) * pitch_);
      std::uint32_t *to = decoded_.data() + std::size_t(y) * width_;
      for (LONG x = area.left; x < area.right; ++x)
        to[x] = from[x] | 0xFF000000u;
    }
    return;
  }
  for (LONG y = area.top; y < area.bottom; ++y) {
    const std::uint8_t *from = bits_.data() + std::size_t(y) * pitch_;
    std::uint32_t *to = decoded_.data() + std::size_t(y) * width_;
    for (LONG x = area.left; x < area.right; ++x)
      to[x] = DecodePixel(format_, from + x * bytesPerPixel_);
  }
}

DeviceSurface::DeviceSurface(Device *device, UINT width, UINT height, D3DFORMAT format, DWORD usage)
    : pixels(width, height, IsDepthFormat(format) ? D3DFMT_UNKNOWN : format), device_(device),
      usage_(usage) {
  if (IsDepthFormat(format)) {
    depth.assign(std::size_t(width) * height, 1.0f);
    depthFormat_ = format;
  } else {
    pixels.CountChanges();
  }
}

ULONG DeviceSurface::AddRef() {
  if (count_++ == 0)
    device_->Retain();
  return count_;
}

ULONG DeviceSurface::Release() {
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
  desc->Format = depth.empty() ? pixels.format() : depthFormat_;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = usage_;
  desc->Pool = D3DPOOL_DEFAULT;
  desc->Width = pixels.width();
  desc->Height = pixels.height();
  return D3D_OK;
}

// Depth buffers are not lockable; back buffers are, as with D3DPRESENTFLAG_LOCKABLE_BACKBUFFER.
HRESULT DeviceSurface::LockRect(D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) {
  if (!depth.empty() || !pixels.CanLock(locked, rect))
    return D3DERR_INVALIDCALL;
  device_->BeforeLock(flags);
  return pixels.Lock(locked, rect, flags);
}

HRESULT DeviceSurface::UnlockRect() { return depth.empty() ? pixels.Unlock() : D3DERR_INVALIDCALL; }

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
  texture_->BeforeChange();
  return pixels.Lock(locked, rect, flags);
}

HRESULT TextureLevel::UnlockRect() { return pixels.Unlock(); }

Texture::Texture(Device *device, UINT width, UINT height, UINT levels, DWORD usage,
                 D3DFORMAT format, D3DPOOL pool, int serial)
    : device_(device), usage_(usage), pool_(pool), serial_(serial) {
  device_->Retain();
  UINT count = levels == 0 ? FullChainLevels(width, height) : levels;
  for (UINT i = 0; i < count; ++i) {
    levels_.push_back(new TextureLevel(this, width, height, format));
    width = std::max(width / 2, 1u);
    height = std::max(height / 2, 1u);
  }
}

void Texture::BeforeChange() { device_->SettleDraws(); }

Texture::~Texture() {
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
  if (!data || offset > bytes.size())
    return D3DERR_INVALIDCALL;
  // A size of 0 locks everything from the offset on.
  if (size == 0)
    size = UINT(bytes.size() - offset);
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
