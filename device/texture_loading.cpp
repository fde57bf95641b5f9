/*
 * Fills a TZQTexture from a bottom-up BMP taken from a file, a VLA archive entry, a stream or a
 * TBitmap, writes it back out as a 32-bit BMP, and carries its pixels across device loss.
 * LoadFromFile, LoadFromStream and LoadFromBitmap all lead into LoadFromOpenStream, and they
 * record in Source where the pixels came from. HandleRebuild uses that record to reload from the
 * file or the archive, or from the Backup stream. HandleRelease fills that stream through
 * SaveToStream for restorable textures that came from memory. HandleLost and HandleReset act only
 * on textures in the default pool.
 */
#include "archive/vla_archive.h"
#include "device/bmp_loader.h"
#include "device/debug_log.h"
#include "device/pixel_format.h"
#include "device/texture.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"

#include <vector>

namespace {

AnsiString Text(const char *utf8) { return win32::Utf8ToCp932(utf8); }

// Writes the low bytes of value, least significant first; 0x11223344 with bytes 2 gives 44 33.
void PutLittleEndian(std::uint8_t *target, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    target[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The 14-byte file header and the 40-byte info header of a bottom-up 32-bit BMP.
void PutBitmapHeaders(std::uint8_t (&headers)[54], UINT width, UINT height) {
  // Four bytes per pixel leave no row padding; a 2x3 image gives 24 pixel bytes and a file size of
  // 78.
  std::uint32_t imageSize = static_cast<std::uint32_t>(std::uint64_t{width} * height * 4);
  // Fields not written here (reserved words, compression, resolution, palette counts) keep the
  // zeros the caller put there.
  PutLittleEndian(headers + 0, BitmapSignature, 2);
  PutLittleEndian(headers + 2, imageSize + 54, 4);
  PutLittleEndian(headers + 10, 54, 4);
  PutLittleEndian(headers + 14, 40, 4);
  PutLittleEndian(headers + 18, width, 4);
  PutLittleEndian(headers + 22, height, 4);
  PutLittleEndian(headers + 26, 1, 2);
  PutLittleEndian(headers + 28, 32, 2);
  PutLittleEndian(headers + 34, imageSize, 4);
}

// Clears a flag however the scope is left.
class FlagScope {
public:
  // Sets the flag on entry; the destructor sets it to false, not back to its earlier value.
  explicit FlagScope(bool &flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope &) = delete;
  FlagScope &operator=(const FlagScope &) = delete;

private:
  bool &flag_;
};

} // namespace

// Sizes the texture from the BMP at the stream's position and loads it. The headers are checked
// before anything is sized from them.
void TZQTexture::LoadFromOpenStream(TStream &Stream) {
  // Kept so that the whole BMP, headers included, can be handed to LoadBMP from its start once the
  // texture is sized.
  std::int64_t start = Stream.GetPosition();
  std::uint8_t bytes[54];
  Stream.ReadBuffer(bytes, sizeof bytes);
  TZQBitmapHeaders headers = ParseBitmapHeaders(bytes);
  if (!BitmapHeadersUsable(headers))
    throw EReadError(Text("不正なBMPファイルです"));
  SetSize(static_cast<UINT>(headers.biWidth), static_cast<UINT>(headers.biHeight));
  // SetSize can leave Texture null, and this check keeps a null texture from reaching LoadBMP.
  if (!Texture)
    throw EReadError(Text("テクスチャが確保されていません"));
  Stream.SetPosition(start);
  LoadBMP(Texture, Stream);
}

void TZQTexture::LoadFromFile(const AnsiString &FileOrEntry, const AnsiString &Archive) {
  // An empty archive name means FileOrEntry is a path on disk; otherwise it names an entry in that
  // archive.
  bool fromArchive = !Archive.empty();
  if (fromArchive)
    DetailLog(Text("ID ") + IntToStr(ID) + "(" + Name + Text(") のテクスチャに、VLAファイル") +
              Archive + Text(" から ID ") + FileOrEntry + Text(" を読み込みます"));
  else
    DetailLog(Text("ID ") + IntToStr(ID) + "(" + Name + Text(") のテクスチャに、") + FileOrEntry +
              Text(" を読み込みます"));
  bool failed = false;
  try {
    if (fromArchive) {
      // The entry stream is owned here and freed when the block is left, whether normally or by an
      // exception.
      std::unique_ptr<TMemoryStream> entry = VLALoadFileEntry(Archive, FileOrEntry);
      LoadFromOpenStream(*entry);
    } else {
      TFileStream file(FileOrEntry, fmOpenRead);
      LoadFromOpenStream(file);
    }
  } catch (const std::exception &) {
    // Only std::exception is caught; any other exception leaves before the source is recorded.
    failed = true;
  }
  // The attempted load is recorded, failed or not, so that a rebuild tries it again.
  if (fromArchive) {
    Source = zqsArchive;
    ArchiveName = Archive;
    EntryName = FileOrEntry;
  } else {
    Source = zqsFile;
    FileName = FileOrEntry;
  }
  if (failed)
    CheckD3DResult(1, fromArchive
                          ? FileOrEntry + Text(" ＠ ") + Archive + Text("からの、読み込みエラー")
                          : FileOrEntry + Text("からの、読み込みエラー"));
}

void TZQTexture::LoadFromStream(TStream &Stream) {
  DetailLog(Text("ID ") + IntToStr(ID) + Text(" のテクスチャに、ストリームから読み込みます"));
  try {
    LoadFromOpenStream(Stream);
    // Set only after a successful load, so a failed stream load keeps the previous Source.
    Source = zqsMemory;
  } catch (const std::exception &) {
    CheckD3DResult(1, Text("ストリームからの、読み込みエラー"));
  }
}

void TZQTexture::LoadFromBitmap(TBitmap &Bitmap) {
  DetailLog(Text("ID ") + IntToStr(ID) + Text(" のテクスチャに、TBitmapから読み込みます"));
  TMemoryStream stream;
  // The bitmap is serialised to BMP in memory and goes through the same BMP path as a file.
  Bitmap.SaveToStream(stream);
  stream.SetPosition(0);
  LoadFromStream(stream);
  // Set after the call whatever its outcome, since LoadFromStream reports a failure through
  // CheckD3DResult instead of letting std::exception out.
  Source = zqsMemory;
}

void TZQTexture::SaveToStream(TStream &Stream) {
  // Zeroed so that every header field PutBitmapHeaders leaves alone stays zero.
  std::uint8_t headers[54] = {};
  PutBitmapHeaders(headers, Width, Height);
  Stream.WriteBuffer(headers, sizeof headers);
  D3DLOCKED_RECT locked{};
  RECT imageArea{0, 0, static_cast<LONG>(Width), static_cast<LONG>(Height)};
  // If the lock fails, the stream holds the headers and no pixel rows.
  if (LockRect(0, imageArea, D3DLOCK_READONLY, locked) != D3D_OK)
    return;
  // The lock ends also when the stream refuses a row.
  try {
    std::vector<std::uint8_t> row(std::size_t{Width} * 4);
    // Counts down from Height-1 to 0 so the bottom row comes first, as in a bottom-up BMP; Height
    // 3 gives rows 2, 1, 0, and Height 0 writes none.
    for (UINT y = Height; y-- > 0;) {
      // Rows lie Pitch bytes apart, which can be more than Width*BytesPerPixel.
      const auto *source =
          static_cast<const std::uint8_t *>(locked.pBits) + std::int64_t{y} * locked.Pitch;
      for (UINT x = 0; x < Width; ++x) {
        DWORD pixel = LoadPixel(source + x * BytesPerPixel, BytesPerPixel);
        // Each pixel becomes 0xAARRGGBB stored little-endian, which gives the B, G, R, A byte
        // order of a 32-bit BMP.
        PutLittleEndian(row.data() + x * 4, PixelToARGB(pixel, Format), 4);
      }
      Stream.WriteBuffer(row.data(), static_cast<std::int64_t>(row.size()));
    }
  } catch (...) {
    UnlockRect();
    throw;
  }
  UnlockRect();
}

void TZQTexture::BackupContents() {
  Backup.reset();
  Backup = std::make_unique<TMemoryStream>();
  SaveToStream(*Backup);
  // Rewound so that the LoadFromStream in HandleRebuild reads it from the headers.
  Backup->SetPosition(0);
}

void TZQTexture::HandleRelease() {
  if (!Texture)
    return;
  // File and archive textures are reloaded from their source on rebuild, so only restorable ones
  // from memory need their pixels saved here.
  if (Source == zqsMemory && Restorable)
    BackupContents();
  Texture->Release();
  // Nulled so that a second release, or the check in LoadFromOpenStream, sees no texture.
  Texture = nullptr;
}

void TZQTexture::HandleRebuild() {
  // A texture that never held pixels has nothing to bring back.
  if (Source == zqsNone)
    return;
  // Rebuilding stays true during the reload below and is cleared on every way out, exceptions
  // included.
  FlagScope rebuilding(Rebuilding);
  if (!Restorable) {
    // A texture that is not restorable gets back only an empty texture of its old size.
    SetSize(Width, Height);
    return;
  }
  switch (Source) {
  case zqsFile:
    LoadFromFile(FileName, "");
    break;
  case zqsArchive:
    LoadFromFile(EntryName, ArchiveName);
    break;
  case zqsMemory:
    // The backup is used once; a memory texture without a Backup gets no pixels here.
    if (Backup) {
      LoadFromStream(*Backup);
      Backup.reset();
    }
    break;
  case zqsNone:
    break;
  }
}

void TZQTexture::HandleLost() {
  // Only default-pool textures are lost with the device.
  if (Pool == D3DPOOL_DEFAULT)
    HandleRelease();
}

void TZQTexture::HandleReset() {
  // Gives back an empty texture of the old size; this method restores no pixels.
  if (Pool == D3DPOOL_DEFAULT)
    SetSize(Width, Height);
}
