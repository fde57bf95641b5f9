/*
 * Tests FindFirst, FindNext and FindClose against a real folder. SetUp fills a fresh folder with
 * plain files, dot entries, folder and file symlinks, a dangling link and a FIFO. Each test then
 * lists the folder by mask and attribute and checks the names, in code page 932, and their Attr
 * bits. Dot-prefixed names count as hidden, symlinks add faSymLink, and entries that are neither a
 * file nor a folder are never returned.
 */
#include "platform/vcl/find_files.h"
#include "tests/support/files.h"

#include "platform/win32/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace {

class FindFiles : public ::testing::Test {
protected:
  void SetUp() override {
    Folder = support::FreshFolder(std::string("find_files_test_é_") +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(Folder / "sub");
    std::filesystem::create_directories(Folder / ".hidden");
    // Each file holds five bytes.
    for (const char *name : {"a.mid", "b.mp3", ".dot.mp3", "曲.mid", "plain"})
      std::ofstream(Folder / name) << "12345";
    std::filesystem::create_directory_symlink(Folder / "sub", Folder / "link");
    std::filesystem::create_symlink(Folder / "a.mid", Folder / "filelink");
    // Neither a file nor a folder: never listed.
    std::filesystem::create_symlink(Folder / "missing", Folder / "gone.mid");
    ::mkfifo((Folder / "pipe.mp3").c_str(), 0600);
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }

  // Every entry found for `mask` with `attr`, by name, with its attributes.
  std::map<AnsiString, int> Found(const std::string &mask, int attr) {
    std::map<AnsiString, int> found;
    TSearchRec entry;
    const AnsiString path = win32::SystemFileName((Folder / mask).string()).value();
    if (FindFirst(path, attr, entry) == 0) {
      do
        found[entry.Name] = entry.Attr;
      while (FindNext(entry) == 0);
    }
    // FindClose also runs when FindFirst failed.
    FindClose(entry);
    return found;
  }

  std::filesystem::path Folder;
};

TEST_F(FindFiles, FindsEveryEntryWithItsAttributesWhenAskedForAll) {
  const std::map<AnsiString, int> found = Found("*.*", faAnyFile);
  // The 11 entries are ".", "..", sub, .hidden, link, a.mid, b.mp3, .dot.mp3, 曲.mid, plain and
  // filelink. pipe.mp3 and gone.mid are left out.
  EXPECT_EQ(found.size(), 11u);
  EXPECT_EQ(found.at("."), faDirectory);
  EXPECT_EQ(found.at(".."), faDirectory);
  EXPECT_EQ(found.at("a.mid"), faArchive);
  EXPECT_EQ(found.at(win32::Utf8ToCp932("曲.mid")), faArchive);
  EXPECT_EQ(found.at(".dot.mp3"), faArchive | faHidden);
  EXPECT_EQ(found.at(".hidden"), faDirectory | faHidden);
  EXPECT_EQ(found.at("sub"), faDirectory);
  EXPECT_EQ(found.at("link"), faDirectory | faSymLink);
  EXPECT_EQ(found.at("plain"), faArchive);
  EXPECT_EQ(found.at("filelink"), faArchive | faSymLink);
  EXPECT_EQ(found.count("pipe.mp3"), 0u);
  EXPECT_EQ(found.count("gone.mid"), 0u);
}

TEST_F(FindFiles, LeavesOutHiddenEntriesAndFoldersUnlessAskedAndMatchesTheMask) {
  const struct {
    const char *mask;
    int attr;
    std::vector<AnsiString> names;
  } cases[] = {
      {"*", 0, {"a.mid", "b.mp3", "filelink", "plain", win32::Utf8ToCp932("曲.mid")}},
      {"*.mid", faHidden, {"a.mid", win32::Utf8ToCp932("曲.mid")}},
      {"*.mp3", faHidden, {".dot.mp3", "b.mp3"}},
      {"?.mp3", faAnyFile, {"b.mp3"}},
      {"s*", faDirectory, {"sub"}},
      {"*.wav", faAnyFile, {}},
  };
  for (const auto &item : cases) {
    std::vector<AnsiString> names;
    for (const auto &[name, attr] : Found(item.mask, item.attr))
      names.push_back(name);
    EXPECT_EQ(names, item.names) << item.mask;
  }
}

TEST_F(FindFiles, AFolderThatCannotBeListedFindsNothing) {
  // When the folder cannot be opened, FindFirst returns nonzero, yet FindNext and FindClose must
  // still accept the same record.
  TSearchRec entry;
  EXPECT_NE(FindFirst(win32::SystemFileName((Folder / "missing" / "*.*").string()).value(),
                      faAnyFile, entry),
            0);
  EXPECT_NE(FindNext(entry), 0);
  FindClose(entry);
}

TEST_F(FindFiles, PassesOverNamesThatCodePage932CannotHold) {
  // This name holds a character that code page 932 cannot hold. The listing skips it instead of
  // failing, so ok.mid comes first and is the only match.
  std::ofstream(Folder / "sub" / "\xF0\x9F\x8E\xB5.mid") << "x";
  std::ofstream(Folder / "sub" / "ok.mid") << "x";
  TSearchRec entry;
  ASSERT_EQ(FindFirst(win32::SystemFileName((Folder / "sub" / "*.mid").string()).value(), faAnyFile,
                      entry),
            0);
  EXPECT_EQ(entry.Name, "ok.mid");
  // Size is the file's byte count: one, for "x".
  EXPECT_EQ(entry.Size, 1);
  EXPECT_NE(FindNext(entry), 0);
}

} // namespace
