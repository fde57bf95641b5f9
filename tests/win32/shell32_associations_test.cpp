/*
 * Checks FindExecutableA against desktops built per test: applications' .desktop files, a
 * mimeapps.list and an optional MIME cache, with each case naming the program that should be found
 * for a text document. AssociationTest makes a home folder whose name holds a character outside
 * code page 932, puts scripts in a folder whose name holds a blank, and points PATH there. Install
 * lays out one case's desktop. Find calls FindExecutableA on the document's system file name and
 * turns the code and the returned path into text that can be compared.
 */
#include "platform/win32/shell32_associations.h"

#include "platform/win32/cp932.h"
#include "platform/win32/file_names.h"
#include "platform/win32/kernel32.h"
#include "tests/support/desktop.h"
#include "tests/support/files.h"
#include "tests/support/own_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A desktop with the applications and mimeapps.list lines of one case, and what FindExecutableA
// gives for a text file there. "%TOOLS%" in an Exec line stands for the programs' folder.
struct AssociationCase {
  const char *name;
  // Keyed by desktop id. A slash in the id puts the file in a subfolder, and mimeapps.list then
  // names it with a dash, as tools-edit.desktop.
  std::map<std::string, support::DesktopApplication> applications;
  std::string mimeApps = "";
  std::string mimeCache = ""; // none when empty
  std::string found = "";     // the program, or none
};

// Named in the test's name and in its failures.
void PrintTo(const AssociationCase &association, std::ostream *stream) {
  *stream << association.name;
}

// The two edit applications differ only in declaring text/plain, so kEditOfNoType can only be
// reached through mimeapps.list or the cache.
const support::DesktopApplication kEdit{"\"%TOOLS%/edit\" --new-window %F", "text/plain;"};
const support::DesktopApplication kEditOfNoType{"\"%TOOLS%/edit\" %F"};
const support::DesktopApplication kOther{"\"%TOOLS%/other\" %U", "text/plain;"};
// The third field marks it as a terminal application, which the lookup passes over.
const support::DesktopApplication kTerminalEditor{"\"%TOOLS%/term\" %F", "text/plain;", true};

// Each case's found is a program's file name under tools_, or empty for SE_ERR_NOASSOC. In
// TheDefaultWithoutACache, for example, missing.desktop has no file and is skipped, so
// edit.desktop is the default even though other.desktop was added.
const AssociationCase kAssociationCases[] = {
    {"DeclaredInItsDesktopFileAlone", {{"edit.desktop", kEdit}}, "", "", "edit"},
    {"TheDefaultWithoutACache",
     {{"edit.desktop", kEditOfNoType}, {"other.desktop", kOther}},
     "[Added Associations]\ntext/plain=other.desktop;\n"
     "[Default Applications]\ntext/plain=missing.desktop;edit.desktop;\n",
     "",
     "edit"},
    {"TheDefaultInASubfolder",
     {{"tools/edit.desktop", kEditOfNoType}, {"other.desktop", kOther}},
     "[Default Applications]\ntext/plain=tools-edit.desktop;\n",
     "",
     "edit"},
    {"ListedInTheCache",
     {{"edit.desktop", kEditOfNoType}},
     "",
     "text/plain=edit.desktop;\n",
     "edit"},
    {"AnAddedAssociationBeforeTheDeclaredOnes",
     {{"edit.desktop", kEditOfNoType}, {"other.desktop", kOther}},
     "[Added Associations]\ntext/plain=edit.desktop;\n",
     "",
     "edit"},
    {"ARemovedAssociationIsPassedOver",
     {{"edit.desktop", kEdit}, {"other.desktop", kOther}},
     "[Removed Associations]\ntext/plain=other.desktop;\n",
     "text/plain=other.desktop;edit.desktop;\n",
     "edit"},
    {"ATerminalDefaultIsPassedOverForTheNextOne",
     {{"term.desktop", kTerminalEditor}, {"edit.desktop", kEdit}},
     "[Default Applications]\ntext/plain=term.desktop;\n",
     "text/plain=term.desktop;edit.desktop;\n",
     "edit"},
    {"ATerminalDefaultIsPassedOverForADeclaredOne",
     {{"term.desktop", kTerminalEditor}, {"edit.desktop", kEdit}},
     "[Default Applications]\ntext/plain=term.desktop;\n",
     "",
     "edit"},
    {"OnlyTerminalApplicationsAreNoAssociation",
     {{"term.desktop", kTerminalEditor}},
     "[Default Applications]\ntext/plain=term.desktop;\n",
     "text/plain=term.desktop;\n",
     ""},
    {"AProgramNamedWithoutItsFolderIsLookedUpInPath",
     {{"edit.desktop", {"edit %U", "text/plain;"}}},
     "",
     "",
     "edit"},
};

// The desktop below a folder whose name code page 932 cannot hold, the programs in a folder whose
// name holds a blank.
class AssociationTest : public testing::Test {
protected:
  // The current test's name is part of the folder name, so each case gets a folder of its own.
  AssociationTest()
      : home_(support::FreshFolder(std::string("associations_é_") +
                                   testing::UnitTest::GetInstance()->current_test_info()->name())),
        tools_(home_ / "my tools"), desktop_(home_ / "desktop") {
    for (const char *program : {"edit", "other", "term"}) {
      support::WriteFile(tools_ / program, "#!/bin/sh\n");
      // owner_all makes the scripts executable, so that a PATH lookup can find them.
      fs::permissions(tools_ / program, fs::perms::owner_all);
    }
    // PATH starts with tools_, so the bare edit in the last case resolves to tools_/edit.
    setenv("PATH", (tools_.string() + ":/usr/bin:/bin").c_str(), 1);
    document_ = home_ / "追加問題.txt";
    support::WriteFile(document_, "text\n");
  }

  void Install(const AssociationCase &association) const {
    // Taken by value so that replacing %TOOLS% leaves the shared case table unchanged.
    for (auto [id, application] : association.applications) {
      // Only the first %TOOLS% is replaced, and 7 is its length.
      if (std::size_t tools = application.exec.find("%TOOLS%"); tools != std::string::npos)
        application.exec.replace(tools, 7, tools_.string());
      desktop_.AddApplication(id, application);
    }
    if (!association.mimeApps.empty())
      desktop_.WriteMimeApps(association.mimeApps);
    if (!association.mimeCache.empty())
      desktop_.WriteMimeCache(association.mimeCache);
  }

  static std::string Find(const fs::path &file) {
    // Prefilled with junk, so the expected empty text after the colon shows that a failing call
    // clears the result.
    char result[MAX_PATH] = "junk";
    auto code = reinterpret_cast<std::intptr_t>(
        FindExecutableA(win32::SystemFileName(file.string()).value().c_str(), nullptr, result));
    // Any code above 32 means success and becomes 42, so the text does not depend on the handle. A
    // success gives 42: followed by the program's Linux path, and SE_ERR_NOASSOC gives its number
    // and a bare colon.
    return std::to_string(code > 32 ? 42 : code) + ":" + win32::LinuxFileName(result);
  }

  fs::path home_;
  fs::path tools_;
  support::Desktop desktop_;
  fs::path document_;
};

class AssociationCaseTest : public AssociationTest,
                            public testing::WithParamInterface<AssociationCase> {};

TEST_P(AssociationCaseTest, FindsTheProgramOfTheFirstApplicationThatOpensTheTypeByItself) {
  if (support::RanInOwnProcess())
    return;
  const AssociationCase &association = GetParam();
  Install(association);
  EXPECT_EQ(Find(document_), association.found.empty()
                                 ? std::to_string(SE_ERR_NOASSOC) + ":"
                                 : "42:" + (tools_ / association.found).string());
}

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Desktops, AssociationCaseTest, testing::ValuesIn(kAssociationCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AssociationTest, ReportsNoAssociationAndMissingDocuments) {
  if (support::RanInOwnProcess())
    return;
  EXPECT_EQ(Find(document_), std::to_string(SE_ERR_NOASSOC) + ":");
  // A document that does not exist gives ERROR_FILE_NOT_FOUND rather than SE_ERR_NOASSOC.
  EXPECT_EQ(Find(home_ / "missing.txt"), std::to_string(ERROR_FILE_NOT_FOUND) + ":");
}

} // namespace
