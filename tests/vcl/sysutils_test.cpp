#include "platform/vcl/sysutils.h"
#include "tests/support/files.h"
#include "tests/support/ordinary_user.h"

#include "platform/win32/file_names.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(StrToInt, AcceptsThePlatformsIntegerForms) {
  EXPECT_EQ(StrToInt("123"), 123);
  EXPECT_EQ(StrToInt("-7"), -7);
  EXPECT_EQ(StrToInt("$1E"), 30);
  EXPECT_EQ(StrToInt("0x1E"), 30);
}

TEST(StrToInt, RejectsOtherTextWithTheConversionMessage) {
  for (const char *text : {"", "abc", "12a", "99999999999"}) {
    try {
      StrToInt(text);
      ADD_FAILURE() << text;
    } catch (const EConvertError &error) {
      EXPECT_EQ(win32::Cp932ToUtf8(error.Message),
                std::string("'") + text + "' は整数ではありません");
    }
  }
}

TEST(FilePaths, TrailBytesAreNoDelimiters) {
  // 表 is 95 5C: its trail byte is a backslash in ASCII but never a delimiter.
  AnsiString name = win32::Utf8ToCp932("/data/表/file.txt");
  EXPECT_EQ(ExtractFileName(name), "file.txt");
  EXPECT_EQ(ExtractFileExt(name), ".txt");
  EXPECT_EQ(ExtractFilePath(name), win32::Utf8ToCp932("/data/表/"));
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
}

class WriteFileWholeTest : public testing::Test {
protected:
  WriteFileWholeTest()
      : folder_(support::FreshFolder(
            std::string("é_") + testing::UnitTest::GetInstance()->current_test_info()->name())) {}

  // Settei.ini in a folder whose "é" travels as an escape.
  AnsiString FileName() const {
    return win32::SystemFileName((folder_ / "Settei.ini").string()).value();
  }
  void Make(const std::string &name) const { std::ofstream(folder_ / name) << "old"; }

  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder_))
      names.insert(entry.path().filename().string());
    return names;
  }

  std::filesystem::path folder_;
};

TEST_F(WriteFileWholeTest, RemovesWhatKilledWritesOfTheSameFileLeft) {
  // What a write killed before its rename leaves: the new file under its temporary name, which
  // no process holds any more.
  const std::set<std::string> kept = {"Settei.ini",
                                      "Settei.ini.backup",
                                      "Settei.ini.partial-",
                                      "Settei.ini.partial-1234567",
                                      "Other.ini.partial-Q1w2E3",
                                      "xSettei.ini.partial-Q1w2E3"};
  for (const std::string &name : kept)
    Make(name);
  Make("Settei.ini.partial-V3MeF0");
  Make("Settei.ini.partial-000000");
  vcl::WriteFileWhole(FileName(), "new", vcl::FileAccess::Default);
  EXPECT_EQ(Names(), kept);
  std::ifstream file(folder_ / "Settei.ini");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "new");
}

TEST_F(WriteFileWholeTest, KeepsTheNewFileOfAWriteStillUnderWay) {
  // Another process writing the same file holds a lock on its new file until it is renamed.
  Make("Settei.ini.partial-Live01");
  int held = open((folder_ / "Settei.ini.partial-Live01").c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  vcl::WriteFileWhole(FileName(), "new", vcl::FileAccess::Default);
  close(held);
  EXPECT_EQ(Names(), (std::set<std::string>{"Settei.ini", "Settei.ini.partial-Live01"}));
}

// As on Windows, a file the user may not write (here read-only in a folder they may write) is not
// replaced: the write fails before anything is made, and the file stays as it was.
TEST_F(WriteFileWholeTest, RefusesAFileTheUserMayNotWriteAndKeepsIt) {
  if (support::RanAsOrdinaryUser())
    return;
  Make("Settei.ini");
  std::filesystem::permissions(folder_ / "Settei.ini", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::group_read |
                                                           std::filesystem::perms::others_read);
  for (vcl::FileAccess access : {vcl::FileAccess::Default, vcl::FileAccess::OwnerOnly}) {
    try {
      vcl::WriteFileWhole(FileName(), "new", access);
      ADD_FAILURE() << "written";
    } catch (const EFCreateError &error) {
      EXPECT_NE(error.Message.find(FileName()), std::string::npos) << error.Message;
    }
    EXPECT_EQ(support::ReadFile(folder_ / "Settei.ini"), "old");
    EXPECT_EQ(Names(), std::set<std::string>{"Settei.ini"});
    struct stat kept {};
    ASSERT_EQ(stat((folder_ / "Settei.ini").c_str(), &kept), 0);
    EXPECT_EQ(kept.st_mode & 07777, 0444u);
  }
}

} // namespace
