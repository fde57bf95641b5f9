/*
 * Creates, sizes, locks and releases a TZQTexture's Direct3D texture. SetSize works out the
 * texture's sides from the device caps and records the fraction of them that the image covers. It
 * then calls CreateTextureObject, which releases any earlier texture, picks a format and creates
 * the new texture. LockRect and UnlockRect bracket access to the pixels. The constructor registers
 * the four handlers with the device component, and the destructor unregisters the same ID.
 */
#include "device/texture.h"

#include "device/debug_log.h"
#include "device/pixel_format.h"

#include <algorithm>
#include <cstdio>

namespace {

AnsiString Text(const char *utf8) { return win32::Utf8ToCp932(utf8); }

AnsiString ReleaseFailedMessage() { return Text("テクスチャの解放に失敗しました"); }

// A total of zero gives 0 rather than a division by zero; 100 of 128 gives 0.78125.
float UsedFraction(UINT used, UINT total) {
  return total == 0 ? 0.0f : static_cast<float>(static_cast<long double>(used) / total);
}

} // namespace

// 0 and 1 both give 1, and 100 gives 128.
UINT NextPow2(UINT n) {
  if (n > 0x80000000u)
    return n;
  UINT value = 1;
  while (value < n)
    value <<= 1;
  return value;
}

TZQTexture::TZQTexture(TZQVexel *Vexel, const std::vector<D3DFORMAT> &Formats, DWORD Usage,
                       D3DPOOL Pool, UINT Levels, const AnsiString &Name)
    : Vexel(Vexel), Formats(Formats), Usage(Usage), Pool(Pool), Levels(Levels),
      Restorable(Pool != D3DPOOL_DEFAULT) {
  // The callbacks capture `this`, so the entry must leave the registry before the object goes,
  // which the destructor sees to.
  ID = Vexel->RegisterResource(
      this, Name, [this] { HandleRelease(); }, [this] { HandleRebuild(); },
      [this] { HandleLost(); }, [this] { HandleReset(); });
  this->Name = Name;
}

TZQTexture::~TZQTexture() {
  // Nothing may leave a destructor: a log that cannot be written only cuts the log short.
  try {
    DetailLog(Text("テクスチャオブジェクトを解放します"));
    ReleaseTexture();
  } catch (const Exception &) {
  }
  Backup.reset();
  try {
    Vexel->UnregisterResource(ID);
  } catch (const Exception &) {
  }
}

void TZQTexture::ReleaseTexture() {
  if (!Texture)
    return;
  // Texture is cleared before the check, which may throw or halt, so no path can release the same
  // texture twice. A reference count other than 0 after Release is reported as a failure.
  IDirect3DTexture9 *released = Texture;
  Texture = nullptr;
  CheckD3DResult(static_cast<std::int32_t>(released->Release()), ReleaseFailedMessage());
}

// The back buffer's format is both the display format each candidate is tested against and the
// fallback when there is no Direct3D object, when Formats is empty, or when no candidate passes.
D3DFORMAT TZQTexture::ChooseFormat() {
  D3DSURFACE_DESC backBuffer{};
  if (IDirect3DSurface9 *surface = Vexel->GetBackBuffer(0))
    surface->GetDesc(&backBuffer);
  if (!Vexel->D3D)
    return backBuffer.Format;
  for (D3DFORMAT candidate : Formats)
    if (Vexel->D3D->CheckDeviceFormat(Vexel->Adapter, Vexel->DeviceType, backBuffer.Format, Usage,
                                      D3DRTYPE_TEXTURE, candidate) == D3D_OK)
      return candidate;
  return backBuffer.Format;
}

void TZQTexture::CreateTextureObject(UINT Width, UINT Height) {
  if (Texture) {
    DetailLog(Text("テクスチャの再生成に伴い、以前のテクスチャを解放します"));
    ReleaseTexture();
  }
  Format = ChooseFormat();
  DetailLog(Text("使用されるフォーマットは ") + FormatName(Format) + Text(" です"));
  IDirect3DDevice9 *device = Vexel->Device;
  // With no device (its creation failed and the program went on) the creation fails as such.
  HRESULT result = D3DERR_INVALIDCALL;
  if (device)
    result = device->CreateTexture(Width, Height, Levels, Usage, Format, Pool, &Texture, nullptr);
  // The out pointer is cleared on failure so that no later release touches it.
  if (FAILED(result))
    Texture = nullptr;
  CheckD3DResult(result, Text("テクスチャの生成に失敗しました"));
  if (device) {
    char megabytes[64];
    std::snprintf(megabytes, sizeof megabytes, "%.2f",
                  static_cast<double>(device->GetAvailableTextureMem()) / 1048576.0);
    DetailLog(Text("残りテクスチャ容量は、約") + megabytes + Text("メガです"));
  }
  // A format unknown to BitsPerPixel gives 0 bytes per pixel.
  BytesPerPixel = static_cast<UINT>(BitsPerPixel(Format) / 8);
}

void TZQTexture::SetSize(UINT Width, UINT Height) {
  this->Width = Width;
  this->Height = Height;
  D3DCAPS9 caps{};
  if (Vexel->D3D)
    Vexel->D3D->GetDeviceCaps(Vexel->Adapter, Vexel->DeviceType, &caps);
  // With no Direct3D object the caps stay zeroed, so any nonzero size is logged as too large and
  // no rounding applies. A size that is too large is only logged; creation is still tried.
  if (Width > caps.MaxTextureWidth || Height > caps.MaxTextureHeight) {
    char limit[64];
    std::snprintf(limit, sizeof limit, "%d x %d", static_cast<int>(caps.MaxTextureWidth),
                  static_cast<int>(caps.MaxTextureHeight));
    DetailLog(Text("要求されたテクスチャのサイズは大きすぎます。") + limit +
              Text(" 以内にして下さい"));
  }
  // On a device that needs square power-of-two sides, 100 x 30 becomes 128 x 128, giving U =
  // 0.78125 and V = 0.234375.
  UINT sideX = Width, sideY = Height;
  if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY)
    sideX = sideY = std::max(Width, Height);
  if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
    sideX = NextPow2(sideX);
    sideY = NextPow2(sideY);
  }
  TexWidth = sideX;
  TexHeight = sideY;
  U = UsedFraction(Width, TexWidth);
  V = UsedFraction(Height, TexHeight);
  CreateTextureObject(TexWidth, TexHeight);
  // Outside D3DPOOL_DEFAULT the whole texture, padding included, is filled with FillColor.
  if (Pool != D3DPOOL_DEFAULT)
    Fill(RECT{0, 0, static_cast<LONG>(TexWidth), static_cast<LONG>(TexHeight)}, FillColor, false);
  // A resize during a rebuild keeps Backup and Source. Any other resize drops the backup and marks
  // the content as made in memory.
  if (!Rebuilding) {
    Backup.reset();
    Source = zqsMemory;
  }
}

HRESULT TZQTexture::LockRect(UINT Level, const RECT &Rect, DWORD Flags, D3DLOCKED_RECT &Out) {
  // Locked and Source change before the texture is checked, so they change even when the lock
  // fails. A writable lock marks the content as made in memory unless nothing has been put in it
  // yet.
  Locked = true;
  if (!(Flags & D3DLOCK_READONLY) && Source != zqsNone)
    Source = zqsMemory;
  if (!Texture) {
    CheckD3DResult(1, Text("テクスチャが確保されていません。LockRectの前にSetSizeするか、BMPを読み"
                           "込んでください"));
    return D3DERR_INVALIDCALL;
  }
  LockArea = Rect;
  LockLevel = Level;
  LockedRect = D3DLOCKED_RECT{};
  HRESULT result = Texture->LockRect(Level, &LockedRect, &Rect, Flags);
  CheckD3DResult(result, Text("LockRectに失敗しました"));
  Out = LockedRect;
  return result;
}

void TZQTexture::UnlockRect() {
  // Unlocks the level that LockRect recorded. Locked is cleared even when the unlock fails and the
  // program goes on.
  HRESULT result = Texture ? Texture->UnlockRect(LockLevel) : D3DERR_INVALIDCALL;
  CheckD3DResult(result, Text("アンロックに失敗しました"));
  Locked = false;
}

RECT TZQTexture::ClipToLevel0(const RECT &rect) const {
  // Clamps to the texture's sides, then collapses inverted edges: {-5, 10, 300, 5} on a texture
  // 256 wide gives {0, 10, 256, 10}, which is empty.
  RECT clipped{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0),
               std::min<LONG>(rect.right, static_cast<LONG>(TexWidth)),
               std::min<LONG>(rect.bottom, static_cast<LONG>(TexHeight))};
  if (clipped.right < clipped.left)
    clipped.right = clipped.left;
  if (clipped.bottom < clipped.top)
    clipped.bottom = clipped.top;
  return clipped;
}
