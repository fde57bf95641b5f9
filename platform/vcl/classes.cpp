/*
 * Implements the VCL streams on C stdio and a byte vector. TStream's ReadBuffer, WriteBuffer and
 * GetSize rest only on the virtual Read, Write and Seek. TFileStream wraps a FILE opened from a
 * code page 932 name and raises VCL exceptions with Japanese messages. TMemoryStream keeps its own
 * bytes and position and grows on writes. LoadFromFile and SaveToFile use a TFileStream that
 * closes when the call returns.
 */
#include "platform/vcl/classes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

AnsiString Quoted(const AnsiString &fileName) { return "\"" + fileName + "\""; }

AnsiString SystemErrorText() { return win32::Utf8ToCp932(std::strerror(errno)); }

} // namespace

void TStream::ReadBuffer(void *buffer, std::int64_t count) {
  // A count of 0 never calls Read; any short read raises EReadError.
  if (count != 0 && Read(buffer, count) != count)
    throw EReadError(win32::Utf8ToCp932("ストリーム読み込みエラー"));
}

void TStream::WriteBuffer(const void *buffer, std::int64_t count) {
  if (count != 0 && Write(buffer, count) != count)
    throw EWriteError(win32::Utf8ToCp932("ストリーム書き込みエラー"));
}

std::int64_t TStream::GetSize() {
  // The size is the end position, found by seeking there; the old position is then restored.
  std::int64_t position = Seek(0, soCurrent);
  std::int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

// Does nothing here; streams that can change their size override it.
void TStream::SetSize(std::int64_t) {}

TFileStream::TFileStream(const AnsiString &fileName, std::uint16_t mode) : FileName(fileName) {
  std::string path = FileSystemPath(fileName);
  // fmCreate is compared whole, not tested as a flag; "w+b" creates or truncates and also allows
  // reading.
  if (mode == fmCreate) {
    file_ = std::fopen(path.c_str(), "w+b");
    if (!file_)
      throw EFCreateError(win32::Utf8ToCp932("ファイル ") + Quoted(fileName) +
                          win32::Utf8ToCp932(" を作成できません。") + SystemErrorText());
    return;
  }
  // Only the low two bits choose access, so fmOpenWrite opens "r+b" like fmOpenReadWrite, and the
  // file must exist; sharing flags have no effect.
  const char *openMode = (mode & 3) == fmOpenRead ? "rb" : "r+b";
  file_ = std::fopen(path.c_str(), openMode);
  if (!file_)
    throw EFOpenError(win32::Utf8ToCp932("ファイル ") + Quoted(fileName) +
                      win32::Utf8ToCp932(" を開けません。") + SystemErrorText());
}

TFileStream::~TFileStream() {
  if (file_)
    std::fclose(file_);
}

std::int64_t TFileStream::Read(void *buffer, std::int64_t count) {
  if (count <= 0)
    return 0;
  return static_cast<std::int64_t>(std::fread(buffer, 1, static_cast<std::size_t>(count), file_));
}

std::int64_t TFileStream::Write(const void *buffer, std::int64_t count) {
  if (count <= 0)
    return 0;
  return static_cast<std::int64_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(count), file_));
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  // Returns -1 when the seek fails, otherwise the new position.
  if (fseeko(file_, offset, whence) != 0)
    return -1;
  return ftello(file_);
}

void TFileStream::SetSize(std::int64_t size) {
  // Buffered writes go out first, so none of them lands after the truncation.
  std::fflush(file_);
  if (ftruncate(fileno(file_), size) != 0)
    throw EWriteError(SystemErrorText());
}

std::int64_t TMemoryStream::Read(void *buffer, std::int64_t count) {
  // A position past the end (Seek allows one) leaves 0 available, so Read returns 0.
  std::int64_t available = std::max<std::int64_t>(0, GetSize() - position_);
  std::int64_t taken = std::clamp<std::int64_t>(count, 0, available);
  if (taken > 0)
    std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(taken));
  position_ += taken;
  return taken;
}

std::int64_t TMemoryStream::Write(const void *buffer, std::int64_t count) {
  if (count <= 0)
    return 0;
  // Writing past the end grows the vector and fills any gap with zeros: size 4, position 10, 2
  // bytes written gives size 12, with bytes 4 to 9 zero.
  if (position_ + count > GetSize())
    data_.resize(static_cast<std::size_t>(position_ + count));
  std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
  position_ += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : GetSize();
  // Clamped at 0 only; a position past the end stays.
  position_ = std::max<std::int64_t>(0, base + offset);
  return position_;
}

void TMemoryStream::SetSize(std::int64_t size) {
  data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, size)));
  // Shrinking pulls the position back to the new end.
  position_ = std::min(position_, GetSize());
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream &source) {
  // Always the whole source from its start; SetSize makes room before ReadBuffer, which raises if
  // the source gives fewer bytes.
  source.SetPosition(0);
  std::int64_t size = source.GetSize();
  SetSize(size);
  position_ = 0;
  source.ReadBuffer(data_.data(), size);
}

void TMemoryStream::LoadFromFile(const AnsiString &fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

// Writes all bytes, whatever the position.
void TMemoryStream::SaveToStream(TStream &target) { target.WriteBuffer(data_.data(), GetSize()); }

void TMemoryStream::SaveToFile(const AnsiString &fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}
