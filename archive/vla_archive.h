// VLArc: reads entries of an image archive (VLA format) into memory streams.
//
// Layout, all integers 32-bit little-endian: a 256-byte header (PackFlag, "VLA0", EntryCount),
// then EntryCount directory entries of 268 bytes (DataOffset, PackedSize, UnpackedSize and a
// 256-byte NUL-terminated ID), then the entries' data, stored or packed with byte pair encoding.
#pragma once

#include "platform/vcl/classes.h"
#include "platform/vcl/sysutils.h"

#include <array>
#include <cstdint>
#include <memory>

VCL_EXCEPTION_CLASS(EVLAError, Exception)

using TVLAHeader = std::array<std::uint8_t, 256>;

// Opens `fileName` read-only and returns its entry `id`, expanded; the file is closed on every
// path. Raises the file stream's open error or EVLAError.
std::unique_ptr<TMemoryStream> VLALoadFileEntry(const AnsiString &fileName, const AnsiString &id);

// Reads the archive starting at the stream's current position (entry offsets count from position
// 0) and returns the entry `id` at position 0; the name lookup ignores case. The source is left
// after the entry's data.
std::unique_ptr<TMemoryStream> VLALoadEntry(TStream &source, const AnsiString &id);

// True when bytes 4 to 7 of the 256-byte header are "VLA0".
bool IsVLAHeader(const TVLAHeader &header);

// Expands the packed bytes from the source's position to its end into exactly `outputSize`
// bytes, returned at position 0. Packed data that are malformed or do not expand to exactly
// `outputSize` bytes raise EVLAError before any output is allocated.
std::unique_ptr<TMemoryStream> ExpandBPE(TStream &source, std::int32_t outputSize);
