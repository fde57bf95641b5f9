// The VCL's file search: FindFirst, FindNext and FindClose over one folder, with the entries'
// attributes as the platform gives them.
#pragma once

#include "platform/win32/cp932.h"

#include <cstdint>
#include <memory>

constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;
// The entry is a symbolic link (to a folder when faDirectory is set too).
constexpr int faSymLink = 0x400;

namespace vcl {
struct FolderScan;
}

struct TSearchRec {
  TSearchRec();
  ~TSearchRec();
  TSearchRec(TSearchRec &&) noexcept;
  TSearchRec &operator=(TSearchRec &&) noexcept;

  std::int64_t Size = 0;
  int Attr = 0;
  // The entry's name (code page 932), without its folder.
  AnsiString Name;
  std::unique_ptr<vcl::FolderScan> FindHandle;
};

// Starts a search of the folder part of `Path` for names matching its last part ("*" and "?"
// wildcards; "*.*" matches every name). Entries with faHidden or faDirectory in their
// attributes are found only when `Attr` asks for them; "." and ".." come first, as folders.
// Names that code page 932 cannot hold are passed over, as nothing could open them. Returns 0 and
// fills `F` with the first entry, or a non-zero error code when nothing matches or the folder
// cannot be listed.
int FindFirst(const AnsiString &Path, int Attr, TSearchRec &F);
// The next entry, 0 when there was one.
int FindNext(TSearchRec &F);
void FindClose(TSearchRec &F);
