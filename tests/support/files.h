// Whole files for tests: what a program wrote, and fixtures to write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace support {

// The file's bytes; empty when there is no such file.
std::string ReadFile(const std::filesystem::path &file);
// Writes the bytes, making the folders on the way.
void WriteFile(const std::filesystem::path &file, const std::string &content);
void WriteFile(const std::filesystem::path &file, const std::vector<std::uint8_t> &content);
// An empty folder named `name` and the process's id, in the test program's own folder below the
// temporary folder (so that test programs running side by side never share one); what a folder of
// that name held is removed. The program's folder and all in it go when the program ends through
// main's return or exit(); a death test's child makes its folders in its parent's and leaves them
// to the parent.
std::filesystem::path FreshFolder(const std::string &name);
// A fresh folder, shared with the test's death tests: the run of the test program that a death
// test starts takes the folder its parent made (handed down in the environment) instead of
// making its own, so the parent reads what the ended child wrote there.
std::filesystem::path FolderSharedWithDeathTests(const std::string &name);
// Stops handing the folder down, so that the program's next test makes its own.
void EndFolderSharing();

// While it lives, a write that would make any file of the process larger than `bytes` fails, as
// on a full disk (with EFBIG for ENOSPC; SIGXFSZ is ignored meanwhile). Pipes are not limited.
class FileSizeLimit {
public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
  std::uint64_t previousLimit_;
  void (*previousHandler_)(int);
};

// While it lives, a disk of `kib` KiB (a tmpfs) is mounted on `folder` (made when missing; what it
// held is hidden meanwhile), for a test run with mounts of its own (RanWithItsOwnMounts,
// own_process.h). A disk that cannot be mounted throws std::system_error: the test fails.
class SmallDisk {
public:
  SmallDisk(const std::filesystem::path &folder, std::uint64_t kib);
  ~SmallDisk();
  SmallDisk(const SmallDisk &) = delete;
  SmallDisk &operator=(const SmallDisk &) = delete;

  // What is still free on it.
  std::uint64_t FreeBytes() const;

private:
  std::filesystem::path folder_;
};

// While it lives, the calling thread's file permissions bind root as they bind its owner: root's
// power to pass them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) leaves the thread's effective set,
// so a folder made unreadable stops even a test run as root. Nothing changes for other users.
class PermissionsBindRoot {
public:
  PermissionsBindRoot();
  ~PermissionsBindRoot();
  PermissionsBindRoot(const PermissionsBindRoot &) = delete;
  PermissionsBindRoot &operator=(const PermissionsBindRoot &) = delete;

private:
  std::uint32_t previousEffective_ = 0;
  bool lowered_ = false;
};

// The folder a fuzz seed program writes its corpus into, its one argument; with any other
// arguments the program ends with its usage on standard error and code 2.
std::filesystem::path SeedFolder(int argc, char **argv);

} // namespace support
