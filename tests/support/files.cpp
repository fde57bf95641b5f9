/*
 * Gives tests whole-file reads and writes, an empty folder per test and process under one program
 * folder that the death tests' runs inherit through the environment, and guards that cap file
 * size, mount a small tmpfs or drop root's permission overrides, each undoing its change in its
 * destructor.
 */
#include "tests/support/files.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <linux/capability.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace support {

std::string ReadFile(const std::filesystem::path &file) {
  std::ifstream stream(file, std::ios::binary);
  std::stringstream content;
  content << stream.rdbuf();
  return content.str();
}

void WriteFile(const std::filesystem::path &file, const std::string &content) {
  // A bare file name has no parent path, so no folder is made.
  if (file.has_parent_path())
    std::filesystem::create_directories(file.parent_path());
  // The temporary stream is flushed and closed at the end of this statement.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

void WriteFile(const std::filesystem::path &file, const std::vector<std::uint8_t> &content) {
  WriteFile(file, std::string(content.begin(), content.end()));
}

namespace {

constexpr const char *SharedFolderVariable = "SAYLOOM_TEST_SHARED_FOLDER";
constexpr const char *ProgramFolderVariable = "SAYLOOM_TEST_PROGRAM_FOLDER";

// The folder below the temporary folder that holds every folder the test program makes, handed
// down in the environment to the runs of the program that its death tests start. Only the process
// that made it removes it, so neither such a run nor a forked child that ends through exit() takes
// it from under the parent.
class ProgramFolder {
public:
  ProgramFolder() {
    // A run started by a death test takes its parent's folder and leaves maker_ 0, so it never
    // removes it.
    if (const char *inherited = std::getenv(ProgramFolderVariable)) {
      path_ = inherited;
      return;
    }
    maker_ = ::getpid();
    path_ = std::filesystem::temp_directory_path() / ("sayloom_tests_" + std::to_string(maker_));
    // Clears anything left by an earlier process that had the same pid.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    ::setenv(ProgramFolderVariable, path_.c_str(), 1);
  }
  ~ProgramFolder() {
    // A forked child keeps maker_ but has another pid, so it returns here and leaves the folder.
    if (maker_ != ::getpid())
      return;
    // A program a test started may still be writing there: what cannot go is left.
    std::error_code ignored;
    // The error_code overload does not throw, so files still held open do not stop the program's
    // end.
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path &Path() const { return path_; }

private:
  pid_t maker_ = 0;
  std::filesystem::path path_;
};

} // namespace

std::filesystem::path FreshFolder(const std::string &name) {
  // Made on the first call and destroyed after main returns or exit() is called, never on _Exit or
  // abort.
  static const ProgramFolder program;
  // The pid keeps a death test child's folder apart from its parent's: "Name_1234" against
  // "Name_1240".
  const std::filesystem::path folder = program.Path() / (name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::filesystem::path FolderSharedWithDeathTests(const std::string &name) {
  // The parent's first call makes the folder and exports it; each child run gets the same path.
  if (const char *inherited = std::getenv(SharedFolderVariable))
    return inherited;
  const std::filesystem::path folder = FreshFolder(name);
  ::setenv(SharedFolderVariable, folder.c_str(), 1);
  return folder;
}

void EndFolderSharing() { ::unsetenv(SharedFolderVariable); }

std::filesystem::path SeedFolder(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: " << std::filesystem::path(argv[0]).filename().string() << " FOLDER\n";
    std::exit(2);
  }
  return argv[1];
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  rlimit limit{};
  // Only the soft limit changes; rlim_max is kept, and the soft limit is restored in the
  // destructor.
  getrlimit(RLIMIT_FSIZE, &limit);
  previousLimit_ = limit.rlim_cur;
  limit.rlim_cur = bytes;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
    throw std::system_error(errno, std::generic_category(), "setrlimit RLIMIT_FSIZE");
  // Ignoring SIGXFSZ turns the default kill on an oversized write into a write that fails with
  // EFBIG.
  previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  // Re-read so that the hard limit is written back as it now stands.
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = previousLimit_;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previousHandler_);
}

SmallDisk::SmallDisk(const std::filesystem::path &folder, std::uint64_t kib) : folder_(folder) {
  std::filesystem::create_directories(folder);
  const std::string size = "size=" + std::to_string(kib) + "k";
  if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) != 0)
    throw std::system_error(errno, std::generic_category(), "mount a tmpfs on " + folder.string());
}

// MNT_DETACH unmounts even while files on the disk are still open.
SmallDisk::~SmallDisk() { ::umount2(folder_.c_str(), MNT_DETACH); }

std::uint64_t SmallDisk::FreeBytes() const {
  struct statvfs disk {};
  if (::statvfs(folder_.c_str(), &disk) != 0)
    throw std::system_error(errno, std::generic_category(), "statvfs " + folder_.string());
  // f_bavail counts the blocks free to unprivileged writers, in units of f_frsize.
  return static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
}

namespace {

// The capability sets of the calling thread (pid 0), the first 32 capabilities in part 0.
bool ThreadCapabilities(__user_cap_data_struct (&sets)[2], bool write) {
  // Version 3 fills two data structs; pid 0 means the calling thread.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(write ? SYS_capset : SYS_capget, &header, sets) == 0;
}

constexpr std::uint32_t PermissionOverrides =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

} // namespace

PermissionsBindRoot::PermissionsBindRoot() {
  __user_cap_data_struct sets[2]{};
  // When the sets cannot be read or neither override is held, nothing changes and lowered_ stays
  // false.
  if (!ThreadCapabilities(sets, false) || (sets[0].effective & PermissionOverrides) == 0)
    return;
  previousEffective_ = sets[0].effective;
  // Only the effective set drops the bits; the permitted set keeps them, so the destructor can
  // raise them again.
  sets[0].effective &= ~PermissionOverrides;
  lowered_ = ThreadCapabilities(sets, true);
}

PermissionsBindRoot::~PermissionsBindRoot() {
  __user_cap_data_struct sets[2]{};
  // The sets are re-read so that the other sets go back unchanged; only the effective set is
  // restored.
  if (!lowered_ || !ThreadCapabilities(sets, false))
    return;
  sets[0].effective = previousEffective_;
  ThreadCapabilities(sets, true);
}

} // namespace support
