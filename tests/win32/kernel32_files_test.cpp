#include "platform/win32/kernel32_files.h"

#include "platform/win32/cp932.h"
#include "platform/win32/file_names.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
    std::ofstream(folder_ / utf8, std::ios::binary) << content;
  }
  std::string Read(const char *utf8) const { return support::ReadFile(folder_ / utf8); }

  fs::path folder_;
};

} // namespace

TEST_F(FileCallsTest, CopyReplacesOrKeepsAnExistingTargetByItsFlag) {
  Write("ルミナーレ.scr", "new");
  Write("kept.scr", "old");
  Write("replaced.scr", "old");
  EXPECT_FALSE(CopyFileA(Name("ルミナーレ.scr").c_str(), Name("kept.scr").c_str(), TRUE));
  EXPECT_EQ(Read("kept.scr"), "old");
  EXPECT_TRUE(CopyFileA(Name("ルミナーレ.scr").c_str(), Name("replaced.scr").c_str(), FALSE));
  EXPECT_EQ(Read("replaced.scr"), "new");
  EXPECT_TRUE(CopyFileA(Name("ルミナーレ.scr").c_str(), Name("追加問題.txt").c_str(), TRUE));
  EXPECT_EQ(Read("追加問題.txt"), "new");
  EXPECT_EQ(Read("ルミナーレ.scr"), "new");
}

TEST_F(FileCallsTest, CopyFailsWithoutASourceFileOrATargetFolder) {
  fs::create_directories(folder_ / "folder");
  Write("file", "bytes");
  EXPECT_FALSE(CopyFileA(Name("missing").c_str(), Name("target").c_str(), FALSE));
  EXPECT_FALSE(CopyFileA(Name("folder").c_str(), Name("target").c_str(), FALSE));
  EXPECT_FALSE(CopyFileA(Name("file").c_str(), Name("no folder/target").c_str(), FALSE));
  EXPECT_FALSE(CopyFileA(Name("file").c_str(), Name("folder").c_str(), FALSE));
  EXPECT_FALSE(fs::exists(folder_ / "target"));
  EXPECT_TRUE(fs::is_directory(folder_ / "folder"));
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
