// The VCL's streams: the abstract TStream, files and memory.
#pragma once

#include "platform/vcl/sysutils.h"

#include <cstdint>
#include <cstdio>
#include <vector>

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// File stream modes, as the VCL numbers them. Mode 0 is fmOpenRead with no sharing flag.
constexpr std::uint16_t fmOpenRead = 0x0000;
constexpr std::uint16_t fmOpenWrite = 0x0001;
constexpr std::uint16_t fmOpenReadWrite = 0x0002;
constexpr std::uint16_t fmShareExclusive = 0x0010;
constexpr std::uint16_t fmShareDenyWrite = 0x0020;
constexpr std::uint16_t fmShareDenyNone = 0x0040;
constexpr std::uint16_t fmCreate = 0xFF00;

class TStream {
public:
  virtual ~TStream() = default;
  // Reads up to `count` bytes; returns how many were read.
  virtual std::int64_t Read(void *buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void *buffer, std::int64_t count) = 0;
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

  // Exactly `count` bytes or EReadError / EWriteError.
  void ReadBuffer(void *buffer, std::int64_t count);
  void WriteBuffer(const void *buffer, std::int64_t count);

  std::int64_t GetPosition() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, soBeginning); }
  virtual std::int64_t GetSize();
  virtual void SetSize(std::int64_t size);
};

class TFileStream : public TStream {
public:
  // `fileName` is code page 932. fmCreate creates or truncates; otherwise the file must exist.
  // Raises EFOpenError / EFCreateError naming the file.
  TFileStream(const AnsiString &fileName, std::uint16_t mode);
  ~TFileStream() override;
  TFileStream(const TFileStream &) = delete;
  TFileStream &operator=(const TFileStream &) = delete;

  std::int64_t Read(void *buffer, std::int64_t count) override;
  std::int64_t Write(const void *buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t size) override;

  const AnsiString FileName;

private:
  std::FILE *file_ = nullptr;
};

class TMemoryStream : public TStream {
public:
  std::int64_t Read(void *buffer, std::int64_t count) override;
  std::int64_t Write(const void *buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t GetSize() override { return static_cast<std::int64_t>(data_.size()); }
  void SetSize(std::int64_t size) override;

  void *Memory() { return data_.data(); }
  const void *Memory() const { return data_.data(); }
  void Clear();
  void LoadFromStream(TStream &source);
  void LoadFromFile(const AnsiString &fileName);
  void SaveToStream(TStream &target);
  void SaveToFile(const AnsiString &fileName);

private:
  std::vector<std::uint8_t> data_;
  std::int64_t position_ = 0;
};
