// TZQTexture: one Direct3D 9 texture on the device of a TZQVexel. It holds an image of any size
// in a texture the device may require to be square or a power of two, tells which fraction of it
// the image covers (U, V), remembers where its pixels came from, and registers with the device
// component so that it is released before and rebuilt after a re-creation of the device.
#pragma once

#include "device/zq_vexel.h"
#include "platform/d3d9/d3d9.h"
#include "platform/vcl/classes.h"
#include "platform/vcl/component.h"

#include <cstdint>
#include <memory>
#include <vector>

class TBitmap;

enum TZQTextureSource : std::uint8_t { zqsNone, zqsFile, zqsArchive, zqsMemory };

class TZQTexture;

// The function ForEachPixel passes every pixel through: it gets the raw pixel and returns the
// new one.
using TZQPixelFunc = DWORD (*)(TZQTexture *Texture, DWORD Pixel, std::int32_t X, std::int32_t Y,
                               void *Data);

class TZQTexture : public TObject {
public:
  TZQTexture(TZQVexel *Vexel, const std::vector<D3DFORMAT> &Formats, DWORD Usage, D3DPOOL Pool,
             UINT Levels, const AnsiString &Name);
  ~TZQTexture() override;
  TZQTexture(const TZQTexture &) = delete;
  TZQTexture &operator=(const TZQTexture &) = delete;

  // Sets the image size and (re)creates the Direct3D texture, filled with FillColor outside
  // D3DPOOL_DEFAULT.
  void SetSize(UINT Width, UINT Height);
  // Locks a rectangle of a mip level; one lock at a time. Returns the lock's result: only on
  // D3D_OK does `Out` describe pixels that may be touched.
  HRESULT LockRect(UINT Level, const RECT &Rect, DWORD Flags, D3DLOCKED_RECT &Out);
  void UnlockRect();
  void CreateTextureObject(UINT Width, UINT Height);
  D3DFORMAT ChooseFormat();

  // Loads and saves (texture_loading.cpp).
  // With an empty archive name, loads the BMP file `FileOrEntry`; otherwise the entry of that ID
  // from the archive. Failures are reported, never passed on.
  void LoadFromFile(const AnsiString &FileOrEntry, const AnsiString &Archive);
  void LoadFromStream(TStream &Stream);
  void LoadFromBitmap(TBitmap &Bitmap);
  void SaveToStream(TStream &Stream);
  void BackupContents();
  void HandleRelease();
  void HandleRebuild();
  void HandleLost();
  void HandleReset();

  // Pixel operations on level 0 (texture_pixels.cpp).
  void ForEachPixel(const RECT &Rect, TZQPixelFunc Func, void *Data);
  void Fill(const RECT &Rect, D3DCOLOR Color, bool KeepAlpha);
  void SetColorKey(const RECT &Rect, D3DCOLOR Color);

  std::int32_t ID = 0;
  AnsiString Name;
  TZQVexel *Vexel = nullptr;
  D3DFORMAT Format = D3DFMT_UNKNOWN;
  std::vector<D3DFORMAT> Formats;
  UINT Width = 0;
  UINT Height = 0;
  UINT TexWidth = 0;
  UINT TexHeight = 0;
  float U = 0;
  float V = 0;
  IDirect3DTexture9 *Texture = nullptr;
  DWORD Usage = 0;
  D3DPOOL Pool = D3DPOOL_MANAGED;
  D3DCOLOR FillColor = 0;
  bool Locked = false;
  D3DLOCKED_RECT LockedRect{};
  RECT LockArea{};
  UINT LockLevel = 0;
  UINT BytesPerPixel = 0;
  UINT Levels = 0;
  bool Restorable = false;
  TZQTextureSource Source = zqsNone;
  AnsiString FileName;
  AnsiString ArchiveName;
  AnsiString EntryName;
  std::unique_ptr<TMemoryStream> Backup;
  bool Rebuilding = false;

private:
  void ReleaseTexture();
  void LoadFromOpenStream(TStream &Stream);
  // The part of `rect` that lies in level 0; empty when nothing of it does.
  RECT ClipToLevel0(const RECT &rect) const;
};

// The smallest power of two not below n; values above 2^31, which no power of two in 32 bits
// reaches, are returned unchanged (they exceed every device's maximum texture size).
UINT NextPow2(UINT n);
// The ForEachPixel function of SetColorKey; Data points to the 32-bit key colour.
DWORD ColorKeyProc(TZQTexture *Texture, DWORD Pixel, std::int32_t X, std::int32_t Y, void *Data);
