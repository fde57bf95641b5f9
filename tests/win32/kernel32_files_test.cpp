#include "platform/win32/kernel32_files.h"

#include "platform/win32/cp932.h"
#include "platform/win32/file_names.h"
#include "tests/support/files.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/own_process.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FileCallsTest : public ::testing::Test {
protected:
  FileCallsTest() : folder_(support::FreshFolder("kernel32_files_é")) {}
  ~FileCallsTest() override { fs::remove_all(folder_); }

  // A code page 932 name inside the test's folder (whose "é" travels as an escape), and the
  // file it names.
  std::string Name(const char *utf8) const {
    return win32::SystemFileName((folder_ / utf8).string()).value();
  }
  void Write(const char *utf8, const std::string &content) const {
    support::WriteFile(folder_ / utf8, content);
  }
  std::string Read(const char *utf8) const { return support::ReadFile(folder_ / utf8); }
  // The names in a folder of the test's: a failed copy leaves none of its own.
  std::set<std::string> Names(const char *utf8 = "") const {
    std::set<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder_ / utf8))
      names.insert(entry.path().filename().string());
    return names;
  }

  fs::path folder_;
};

} // namespace

TEST_F(FileCallsTest, CopyReplacesOrKeepsAnExistingTargetByItsFlag) {
  Write("ルミナーレ.scr", "new");
  Write("kept.scr", "old");
  Write("replaced.scr", "old");
  EXPECT_FALSE(CopyFileA(Name("ルミナーレ.scr").c_str(), Name("kept.scr").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(Read("kept.scr"), "old");
  EXPECT_TRUE(CopyFileA(Name("ルミナーレ.scr").c_str(), Name("replaced.scr").c_str(), FALSE));
  EXPECT_EQ(Read("replaced.scr"), "new");
  EXPECT_TRUE(CopyFileA(Name("ルミナーレ.scr").c_str(), Name("追加問題.txt").c_str(), TRUE));
  EXPECT_EQ(Read("追加問題.txt"), "new");
  EXPECT_EQ(Read("ルミナーレ.scr"), "new");
  EXPECT_EQ(Names(),
            (std::set<std::string>{"ルミナーレ.scr", "kept.scr", "replaced.scr", "追加問題.txt"}));
}

TEST_F(FileCallsTest, CopyFailsWithoutASourceFileOrATargetFolder) {
  fs::create_directories(folder_ / "folder");
  Write("file", "bytes");
  ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
  struct Case {
    const char *source;
    const char *target;
    DWORD error;
  };
  for (const Case &c : {Case{"missing", "target", ERROR_FILE_NOT_FOUND},
                        {"folder", "target", ERROR_ACCESS_DENIED},
                        {"pipe", "target", ERROR_ACCESS_DENIED},
                        {"file", "no folder/target", ERROR_PATH_NOT_FOUND},
                        {"file", "file/target", ERROR_PATH_NOT_FOUND},
                        {"file", "folder", ERROR_ACCESS_DENIED}}) {
    SCOPED_TRACE(std::string(c.source) + " to " + c.target);
    EXPECT_FALSE(CopyFileA(Name(c.source).c_str(), Name(c.target).c_str(), FALSE));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(Names(), (std::set<std::string>{"file", "folder", "pipe"}));
  EXPECT_TRUE(Names("folder").empty());
}

// On a disk too small for the new file beside the old one, even where a copy in place would have
// fitted (the last but one case), the target stays as it was and the space is given back.
TEST_F(FileCallsTest, CopyOnAFullDiskFailsAndLeavesTheTargetAsItWas) {
  if (support::RanWithItsOwnMounts())
    return;
  struct Case {
    std::size_t sourceBytes;
    std::optional<std::size_t> targetBytes;
    bool copied;
  };
  for (const Case &c : {Case{256 << 10, std::nullopt, false},
                        {256 << 10, 3, false},
                        {40 << 10, 40 << 10, false},
                        {16 << 10, 16 << 10, true}}) {
    SCOPED_TRACE(std::to_string(c.sourceBytes) + " bytes over " +
                 (c.targetBytes ? std::to_string(*c.targetBytes) : "none"));
    Write("source", std::string(c.sourceBytes, 'n'));
    support::SmallDisk disk(folder_ / "disk", 64);
    if (c.targetBytes)
      Write("disk/target", std::string(*c.targetBytes, 'o'));
    const std::uint64_t free = disk.FreeBytes();

    EXPECT_EQ(CopyFileA(Name("source").c_str(), Name("disk/target").c_str(), FALSE), c.copied);

    if (c.copied) {
      EXPECT_EQ(Read("disk/target"), Read("source"));
    } else {
      EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
      EXPECT_EQ(Read("disk/target"), std::string(c.targetBytes.value_or(0), 'o'));
      EXPECT_EQ(disk.FreeBytes(), free);
    }
    EXPECT_EQ(Names("disk"), c.targetBytes || c.copied ? std::set<std::string>{"target"}
                                                       : std::set<std::string>{});
  }
}

// Root may write anywhere, so this runs as an ordinary user.
TEST_F(FileCallsTest, CopyIntoAReadOnlyFolderOrOverAReadOnlyFileIsRefused) {
  if (support::RanAsOrdinaryUser())
    return;
  Write("source", "new");
  Write("locked/kept", "old");
  Write("read only", "old");
  fs::permissions(folder_ / "read only", fs::perms::owner_read);
  fs::permissions(folder_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  for (const char *target : {"locked/kept", "locked/new", "read only"}) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(CopyFileA(Name("source").c_str(), Name(target).c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(Read("locked/kept"), "old");
  EXPECT_EQ(Read("read only"), "old");
  EXPECT_EQ(Names("locked"), std::set<std::string>{"kept"});
  fs::permissions(folder_ / "locked", fs::perms::owner_all);
}

// A running program, and a file held open as a library is mapped, read on from their old bytes,
// as on Windows, where a file in use cannot be replaced at all. A copy into the file in place cut
// it short under them.
TEST_F(FileCallsTest, ARunningProgramAndAnOpenFileKeepTheirOwnBytes) {
  fs::copy_file("/bin/sleep", folder_ / "running");
  Write("library", "old library");
  Write("source", "new");
  support::Process running = support::Start({(folder_ / "running").string(), "60"});
  const std::string exe = "/proc/" + std::to_string(running.pid) + "/exe";
  ASSERT_TRUE(support::WaitUntil([&] {
    std::error_code error;
    return fs::read_symlink(exe, error) == folder_ / "running";
  }));
  const int library = ::open((folder_ / "library").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(library, 0);

  EXPECT_TRUE(CopyFileA(Name("source").c_str(), Name("running").c_str(), FALSE));
  EXPECT_TRUE(CopyFileA(Name("source").c_str(), Name("library").c_str(), FALSE));

  EXPECT_EQ(Read("running"), "new");
  EXPECT_EQ(Read("library"), "new");
  EXPECT_FALSE(support::WaitForExit(running, std::chrono::milliseconds(0)));
  EXPECT_EQ(fs::read_symlink(exe).string(), (folder_ / "running").string() + " (deleted)");
  std::string held(32, '\0');
  held.resize(static_cast<std::size_t>(
      std::max<ssize_t>(0, ::pread(library, held.data(), held.size(), 0))));
  EXPECT_EQ(held, "old library");
  ::close(library);
}

// A link in the target's place stays one; the file it names gets the bytes.
TEST_F(FileCallsTest, CopyOverALinkReplacesTheFileItNames) {
  Write("source", "new");
  Write("elsewhere/file", "old");
  fs::create_symlink(folder_ / "elsewhere" / "file", folder_ / "link");
  EXPECT_TRUE(CopyFileA(Name("source").c_str(), Name("link").c_str(), FALSE));
  EXPECT_TRUE(fs::is_symlink(folder_ / "link"));
  EXPECT_EQ(Read("elsewhere/file"), "new");
  EXPECT_EQ(Names("elsewhere"), std::set<std::string>{"file"});
}

// An installed program must still be a program.
TEST_F(FileCallsTest, CopyKeepsTheExecutableBits) {
  Write("program", "#!/bin/sh\n");
  fs::permissions(folder_ / "program",
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  Write("replaced", "old text");
  for (const char *target : {"installed", "replaced"}) {
    EXPECT_TRUE(CopyFileA(Name("program").c_str(), Name(target).c_str(), FALSE));
    EXPECT_EQ(fs::status(folder_ / target).permissions(),
              fs::status(folder_ / "program").permissions())
        << target;
  }
}

TEST_F(FileCallsTest, DeleteRemovesFilesOnly) {
  Write("Settei.ini", "x");
  fs::create_directories(folder_ / "folder");
  EXPECT_TRUE(DeleteFileA(Name("Settei.ini").c_str()));
  EXPECT_FALSE(fs::exists(folder_ / "Settei.ini"));
  EXPECT_FALSE(DeleteFileA(Name("Settei.ini").c_str()));
  EXPECT_FALSE(DeleteFileA(Name("folder").c_str()));
  EXPECT_TRUE(fs::is_directory(folder_ / "folder"));
}
