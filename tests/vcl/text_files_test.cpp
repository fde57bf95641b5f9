/*
 * Tests the text file routines in a fresh folder for each test: rewriting, appending and flushing,
 * and that every failing call raises EInOutError.
 */
#include "platform/vcl/text_files.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class TextFiles : public ::testing::Test {
protected:
  void SetUp() override {
    Folder = support::FreshFolder(std::string("text_files_test_") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  // Names are passed as Cp932 text converted from the UTF-8 path.
  AnsiString Name(const char *file) const { return win32::Utf8ToCp932((Folder / file).string()); }

  std::filesystem::path Folder;
};

TEST_F(TextFiles, RewriteStartsTheFileAnewAndAppendWritesAtItsEnd) {
  support::WriteFile(Folder / "log.txt", std::string("earlier"));
  TextFile file;
  AssignFile(file, Name("log.txt"));
  Rewrite(file);
  Write(file, "one\r\n");
  CloseFile(file);
  Append(file);
  Write(file, win32::Utf8ToCp932("二\r\n"));
  Flush(file);
  // The expected bytes are what Utf8ToCp932 gives for the appended line. The check runs before
  // CloseFile, so Flush alone must have written them.
  EXPECT_EQ(support::ReadFile(Folder / "log.txt"), "one\r\n\x93\xF1\r\n")
      << "flushed before the close";
  CloseFile(file);
}

// Every failure, a full disk's at the flush or the close included, raises EInOutError.
TEST_F(TextFiles, EveryFailureRaisesInOutError) {
  TextFile file;
  AssignFile(file, Name("missing/log.txt"));
  EXPECT_THROW(Rewrite(file), EInOutError);
  AssignFile(file, Name("absent.txt"));
  EXPECT_THROW(Append(file), EInOutError);
  EXPECT_FALSE(std::filesystem::exists(Folder / "absent.txt"));
  // The failed Append left the file unopened, so Write and CloseFile raise too.
  EXPECT_THROW(Write(file, "not open"), EInOutError);
  EXPECT_THROW(CloseFile(file), EInOutError);

  // /dev/full opens and takes buffered writes, but each write to it fails, so the error first
  // appears at Flush and then at CloseFile.
  AssignFile(file, "/dev/full");
  Rewrite(file);
  Write(file, "line\r\n");
  EXPECT_THROW(Flush(file), EInOutError);
  Write(file, "line\r\n");
  EXPECT_THROW(CloseFile(file), EInOutError);
}

} // namespace
