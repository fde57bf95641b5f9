/*
 * FindFirst reads a whole folder at once into a list held by the search record's FindHandle,
 * FindNext hands out one entry per call, and FindClose drops the list. Names are converted to code
 * page 932, those that do not fit are skipped, and the rest are filtered by attributes and
 * wildcard mask. Results are Windows error numbers, with 0 for success.
 */
#include "platform/vcl/find_files.h"

#include "platform/vcl/sysutils.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int ERROR_FILE_NOT_FOUND = 2;
constexpr int ERROR_PATH_NOT_FOUND = 3;
constexpr int ERROR_NO_MORE_FILES = 18;

struct FoundEntry {
  AnsiString Name;
  int Attr = 0;
  std::int64_t Size = 0;
};

// Wildcard match of a whole name: "*" any run of bytes, "?" any one byte.
bool MatchesMask(std::string_view name, std::string_view mask) {
  // This shortcut also accepts names with no dot.
  if (mask == "*.*" || mask == "*")
    return true;
  // Greedy matching with backtracking: starMask and starName remember the last "*" and where its
  // run would end. For "ab.txt" against "*.txt" the star swallows "a", then "ab", then the rest
  // matches.
  std::size_t n = 0, m = 0, starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::string_view::npos) {
      // Retries after the last "*" with that star swallowing one more byte.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  // Trailing stars match an empty rest, so "abc" matches "abc*".
  while (m < mask.size() && mask[m] == '*')
    ++m;
  return m == mask.size();
}

// A folder of the platform holds only files and folders; anything else here (a FIFO, a socket,
// a device, a link to nothing) is not listed, since opening it could block or fail.
bool IsFileOrFolder(const fs::directory_entry &entry) {
  std::error_code error;
  // status follows links, so a link to a file or folder is listed and a broken link's error drops
  // it.
  const fs::file_status status = entry.status(error);
  return !error && (fs::is_regular_file(status) || fs::is_directory(status));
}

int AttributesOf(const fs::directory_entry &entry, const std::string &name) {
  std::error_code error;
  int attr = 0;
  if (entry.is_symlink(error))
    attr |= faSymLink;
  if (entry.is_directory(error))
    attr |= faDirectory;
  else
    attr |= faArchive;
  // A name starting with a dot, such as ".config", counts as hidden.
  if (!name.empty() && name.front() == '.')
    attr |= faHidden;
  const fs::perms permissions = entry.status(error).permissions();
  if (!error && (permissions & fs::perms::owner_write) == fs::perms::none)
    attr |= faReadOnly;
  return attr;
}

bool Wanted(int entryAttr, int asked) {
  // Hidden, system and folder entries are kept only when asked has their bits; with asked 0 a
  // folder is dropped, while faDirectory keeps both folders and files.
  constexpr int askedOnly = faHidden | faSysFile | faDirectory;
  return (entryAttr & askedOnly & ~asked) == 0;
}

} // namespace

namespace vcl {

struct FolderScan {
  std::vector<FoundEntry> Entries;
  std::size_t Next = 0;
};

} // namespace vcl

TSearchRec::TSearchRec() = default;
TSearchRec::~TSearchRec() = default;
TSearchRec::TSearchRec(TSearchRec &&) noexcept = default;
TSearchRec &TSearchRec::operator=(TSearchRec &&) noexcept = default;

namespace {

std::unique_ptr<vcl::FolderScan> ScanFolder(const AnsiString &folder, const AnsiString &mask,
                                            int asked, std::error_code &error) {
  auto scan = std::make_unique<vcl::FolderScan>();
  // "." and ".." come first, only when folders are asked for and the mask matches ".", as "*" does
  // and "*.txt" does not.
  if ((asked & faDirectory) != 0 && MatchesMask(".", mask)) {
    scan->Entries.push_back({".", faDirectory, 0});
    scan->Entries.push_back({"..", faDirectory, 0});
  }
  fs::directory_iterator entries(FileSystemPath(folder.empty() ? AnsiString(".") : folder), error);
  for (fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
    const std::string utf8Name = entries->path().filename().string();
    if (!win32::FitsCp932(utf8Name) || !IsFileOrFolder(*entries))
      continue;
    const AnsiString name = win32::Utf8ToCp932(utf8Name);
    const int attr = AttributesOf(*entries, utf8Name);
    if (!Wanted(attr, asked) || !MatchesMask(name, mask))
      continue;
    std::error_code sizeError;
    // A size that cannot be read is reported as 0 instead of ending the scan.
    const std::int64_t size =
        (attr & faDirectory) != 0 ? 0 : static_cast<std::int64_t>(entries->file_size(sizeError));
    scan->Entries.push_back({name, attr, sizeError ? 0 : size});
  }
  return scan;
}

} // namespace

int FindFirst(const AnsiString &Path, int Attr, TSearchRec &F) {
  // Drops any earlier scan so that a reused record starts fresh.
  FindClose(F);
  std::error_code error;
  F.FindHandle = ScanFolder(ExtractFilePath(Path), ExtractFileName(Path), Attr, error);
  if (error) {
    FindClose(F);
    return ERROR_PATH_NOT_FOUND;
  }
  // An empty list means nothing matched; the record is closed so FindNext keeps returning
  // ERROR_NO_MORE_FILES.
  if (FindNext(F) != 0) {
    FindClose(F);
    return ERROR_FILE_NOT_FOUND;
  }
  return 0;
}

int FindNext(TSearchRec &F) {
  // A closed or used-up record gives ERROR_NO_MORE_FILES.
  if (!F.FindHandle || F.FindHandle->Next >= F.FindHandle->Entries.size())
    return ERROR_NO_MORE_FILES;
  const FoundEntry &entry = F.FindHandle->Entries[F.FindHandle->Next++];
  F.Name = entry.Name;
  F.Attr = entry.Attr;
  F.Size = entry.Size;
  return 0;
}

void FindClose(TSearchRec &F) { F.FindHandle.reset(); }
