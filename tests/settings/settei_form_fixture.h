// The settings dialog in a temporary Windows folder, its message boxes and shell calls logged,
// and its standard dialogs answered by hooks.
#pragma once

#include "platform/vcl/classes.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/ini_files.h"
#include "platform/win32/shell32.h"
#include "settings/settei_form.h"
#include "settings/user_data_files.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class SetteiFormTest : public testing::Test {
protected:
  // The environment is set before the ApplicationScope is made and DataFolder is read, so both see
  // this test's folders.
  SetteiFormTest() {
    // The test's name is part of the folder name, so no two tests share files.
    home_ = support::FreshFolder(std::string("settei ") +
                                 testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(home_ / "xdg");
    setenv("WINDIR", (home_ / "Win dows").c_str(), 1);
    setenv(vcl::kMessageLogVariable, (home_ / "messages.log").c_str(), 1);
    setenv(win32::kShellLogVariable, (home_ / "shell.log").c_str(), 1);
    // No desktop association: the editor is the Windows folder's notepad.exe.
    for (const char *variable :
         {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
      setenv(variable, (home_ / "xdg").c_str(), 1);
    // The application exists from here on, so the title and the data folder are set up only after
    // it.
    scope_ = std::make_unique<vcl::ApplicationScope>();
    Application->SetTitle(win32::Utf8ToCp932("ルミナーレ"));
    dataFolder_ = DataFolder();
  }

  // The form is freed while the application scope still exists, and the hooks are cleared so none
  // outlives the test.
  ~SetteiFormTest() override {
    if (form_)
      form_->Free();
    vcl::SetFontDialogHook(nullptr);
    vcl::SetOpenDialogHook(nullptr);
    vcl::SetSelectDirectoryHook(nullptr);
    scope_.reset();
    unsetenv("WINDIR");
    unsetenv(vcl::kMessageLogVariable);
    unsetenv(win32::kShellLogVariable);
  }

  TSayloomLumivaneSaverSetteiForm &Form() {
    // Made on first use with Application as owner and kept in form_ until the destructor frees it.
    if (!form_)
      form_ = new TSayloomLumivaneSaverSetteiForm(Application);
    return *form_;
  }

  // Makes the dialog and shows it, which loads the stored settings.
  TSayloomLumivaneSaverSetteiForm &Shown() {
    Form().Show();
    return *form_;
  }

  AnsiString DataFile(const AnsiString &name) const { return dataFolder_ + "/" + name; }

  void WriteFile(const AnsiString &name, const std::string &bytes) const {
    // The data folder is forced first, since the dialog may not have made it yet.
    ForceDirectories(dataFolder_);
    TFileStream file(DataFile(name), fmCreate);
    file.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  }

  std::string ReadFile(const AnsiString &name) const {
    return support::ReadFile(FileSystemPath(DataFile(name)));
  }

  // Settei.ini from UTF-8 text, Font.dat with `style`: the two files the dialog reads together.
  void WriteSettings(const std::string &iniUtf8, BYTE style = 0) const {
    // The UTF-8 text is converted to CP932 before it is written.
    WriteFile(SetteiFileName, win32::Utf8ToCp932(iniUtf8));
    // Font.dat is written as a single byte holding style.
    WriteFile(FontFileName, std::string(1, static_cast<char>(style)));
  }

  void WriteAddedWords(int lines) const {
    std::string text;
    for (int i = 0; i < lines; ++i)
      text += "line\r\n";
    WriteFile(AddedWordFileName(), text);
  }

  AnsiString Ini(const TSetteiKey &key) const {
    // "(none)" comes back for a missing key, so a test can tell an absent key from an empty value.
    return TIniFile(DataFile(SetteiFileName)).ReadString(key.Section, key.Ident, "(none)");
  }

  // Log files are named after the paths the constructor put into the log variables.
  std::string Log(const char *name) const { return support::ReadFile(home_ / name); }
  std::string Messages() const { return Log("messages.log"); }

  static AnsiString Cp932(const char *utf8) { return win32::Utf8ToCp932(utf8); }

  std::filesystem::path home_;
  AnsiString dataFolder_;
  std::unique_ptr<vcl::ApplicationScope> scope_;
  TSayloomLumivaneSaverSetteiForm *form_ = nullptr;
};
