#include "platform/win32/shell32_associations.h"

#include "platform/win32/cp932.h"
#include "platform/win32/file_names.h"
#include "platform/win32/kernel32.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A desktop of its own: XDG folders below a temporary folder, with a text editor installed as
// an application whose program path holds a blank.
class AssociationTest : public testing::Test {
protected:
  AssociationTest()
      : home_(support::FreshFolder(std::string("associations_é_") +
                                   testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::create_directories(home_ / "config");
    fs::create_directories(home_ / "data" / "applications");
    fs::create_directories(home_ / "my tools");
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (home_ / "none").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    // The system's MIME database, but none of its applications.
    fs::create_directories(home_ / "system");
    fs::create_directory_symlink("/usr/share/mime", home_ / "system" / "mime");
    setenv("XDG_DATA_DIRS", (home_ / "system").c_str(), 1);
    editor_ = home_ / "my tools" / "edit";
    std::ofstream(editor_) << "#!/bin/sh\n";
    fs::permissions(editor_, fs::perms::owner_all);
    std::ofstream(home_ / "data" / "applications" / "edit.desktop")
        << "[Desktop Entry]\nType=Application\nName=Edit\nExec=\"" << editor_.string() << "\" %F\n";
    document_ = home_ / "追加問題.txt";
    std::ofstream(document_) << "text\n";
  }

  std::string Find(const fs::path &file) const {
    char result[MAX_PATH] = "junk";
    auto code = reinterpret_cast<std::intptr_t>(
        FindExecutableA(win32::SystemFileName(file.string()).value().c_str(), nullptr, result));
    return std::to_string(code > 32 ? 42 : code) + ":" + win32::LinuxFileName(result);
  }

  fs::path home_;
  fs::path editor_;
  fs::path document_;
};

TEST_F(AssociationTest, FindsTheDefaultApplicationOfTheDocumentsType) {
  std::ofstream(home_ / "config" / "mimeapps.list")
      << "[Added Associations]\ntext/plain=other.desktop;\n"
         "[Default Applications]\ntext/plain=missing.desktop;edit.desktop;\n";
  EXPECT_EQ(Find(document_), "42:" + editor_.string());
}

TEST_F(AssociationTest, FallsBackOnTheApplicationsThatDeclareTheType) {
  std::ofstream(home_ / "data" / "applications" / "mimeinfo.cache")
      << "[MIME Cache]\ntext/plain=edit.desktop;\n";
  EXPECT_EQ(Find(document_), "42:" + editor_.string());
}

TEST_F(AssociationTest, ReportsNoAssociationAndMissingDocuments) {
  EXPECT_EQ(Find(document_), std::to_string(SE_ERR_NOASSOC) + ":");
  EXPECT_EQ(Find(home_ / "missing.txt"), std::to_string(ERROR_FILE_NOT_FOUND) + ":");
}

} // namespace
