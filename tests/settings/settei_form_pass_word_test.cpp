/*
 * Tests the password part of the settings dialog and the button that edits the added-words file.
 * SetteiPassWordTest drives the password edit, register button and check box, and checks what
 * reaches the password record and Settei.ini. SetteiAddWordTest installs a shell script as the
 * editor the form starts. Through the application's message pump hook, it notes what the dialog
 * allows while that editor runs, and the line count the script leaves decides whether AddWord/Only
 * survives. SetteiDesktopEditorTest builds a desktop whose default text editor needs a terminal,
 * and checks that the form passes it over.
 */
#include "settei_form_fixture.h"

#include "settings/pass_word_record.h"
#include "tests/support/desktop.h"
#include "tests/support/files.h"
#include "tests/support/own_process.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include <fstream>

namespace {

namespace fs = std::filesystem;

class SetteiPassWordTest : public SetteiFormTest {
protected:
  // The edit is emptied first, so every case goes through a change even when its text equals the
  // edit's current text.
  void TypePassWord(const AnsiString &text) {
    form_->EditPassWord->SetText("");
    form_->EditPassWord->SetText(text);
  }
};

// Valid passwords are 1 to 100 visible ASCII characters with no space and no '*'. So 100 tildes
// and "!" pass. An empty text, 101 letters, a space, an asterisk or code page 932 katakana each
// disable the button.
TEST_F(SetteiPassWordTest, RegisterButtonIsEnabledOnlyForAValidPassWord) {
  const std::pair<std::string, bool> cases[] = {
      {"abc", true}, {std::string(100, '~'), true},  {"!", true},    {"a*b", false},
      {"", false},   {std::string(101, 'a'), false}, {"a b", false}, {Cp932("パス"), false},
  };
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  form.CheckBoxPassWord->SetChecked(true);
  EXPECT_TRUE(form.EditPassWord->Visible());
  EXPECT_TRUE(form.LblPassWord->Visible());
  EXPECT_TRUE(form.BtnPassWord->Visible());
  for (const auto &[text, valid] : cases) {
    TypePassWord(text);
    EXPECT_EQ(form.BtnPassWord->Enabled(), valid) << text;
  }
  // Unticking hides the edit and the button, and also disables the button.
  form.CheckBoxPassWord->SetChecked(false);
  EXPECT_FALSE(form.EditPassWord->Visible());
  EXPECT_FALSE(form.BtnPassWord->Visible());
  EXPECT_FALSE(form.BtnPassWord->Enabled());
}

// Registering writes the record at once, before OK, as a digest that does not contain the password
// in clear. The edit then shows one asterisk per character, 7 for "secret7", and the button is
// disabled. Typing one more character after the placeholder still leaves the button disabled.
// Cancel then leaves PassWord/Use unwritten.
TEST_F(SetteiPassWordTest, RegistrationWritesTheDigestAtOnceAndLeavesAPlaceholder) {
  // With no data folder left, the registration itself has to create it.
  fs::remove_all(FileSystemPath(dataFolder_));
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  form.CheckBoxPassWord->SetChecked(true);
  TypePassWord("secret7");
  form.BtnPassWordClick(form.BtnPassWord);
  std::string record = ReadFile(PassWordFileName);
  EXPECT_NE(record.size(), 408u);
  EXPECT_EQ(record.find("secret7"), std::string::npos);
  // The record is read back through the same loader the saver uses for checking, and must hold a
  // digest that matches.
  TStoredPassWord stored = LoadPassWordRecord(DataFile(PassWordFileName));
  EXPECT_EQ(stored.Kind, pkDigest);
  EXPECT_TRUE(PassWordMatches(stored, "secret7"));
  EXPECT_EQ(form.EditPassWord->Text(), "*******");
  EXPECT_FALSE(form.BtnPassWord->Enabled());
  form.EditPassWord->SetText("*******x");
  EXPECT_FALSE(form.BtnPassWord->Enabled());
  form.BtnCancelClick(form.BtnCancel);
  EXPECT_EQ(Ini(SetteiPassWordUse), "(none)");
}

// When the record cannot be written, the click throws EStreamError but keeps the typed text and
// the enabled button.
TEST_F(SetteiPassWordTest, RefusedRegistrationKeepsTheEditAndTheButton) {
  // A file where DataFolder should be: record.dat cannot be made.
  fs::create_directories(home_ / "Brellwick");
  std::ofstream(home_ / "Brellwick" / "SayloomLumivaneSaverData") << "in the way";
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  form.CheckBoxPassWord->SetChecked(true);
  TypePassWord("abc");
  EXPECT_THROW(form.BtnPassWordClick(form.BtnPassWord), EStreamError);
  EXPECT_EQ(form.EditPassWord->Text(), "abc");
  EXPECT_TRUE(form.BtnPassWord->Enabled());
}

// Turning the box off and on replaces an unregistered typed password with asterisks of its length,
// 4 for "abcd", and disables the button. The password must then be typed again before it can be
// registered.
TEST_F(SetteiPassWordTest, SwitchingOffAndOnHidesATypedPassWordBehindAsterisks) {
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  form.CheckBoxPassWord->SetChecked(true);
  TypePassWord("abcd");
  ASSERT_TRUE(form.BtnPassWord->Enabled());
  form.CheckBoxPassWord->SetChecked(false);
  form.CheckBoxPassWord->SetChecked(true);
  EXPECT_EQ(form.EditPassWord->Text(), "****");
  EXPECT_FALSE(form.BtnPassWord->Enabled());
}

// A stored record with Use=0 still fills the hidden edit with asterisks, 5 for "hello". Ticking
// the box shows them without enabling the button, and OK writes Use=1 because a record exists.
TEST_F(SetteiPassWordTest, StoredPassWordWaitsAsAsterisksWhileSwitchedOff) {
  SavePassWordRecord("hello");
  WriteSettings("[PassWord]\nUse=0\n");
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  EXPECT_FALSE(form.CheckBoxPassWord->Checked());
  EXPECT_FALSE(form.EditPassWord->Visible());
  EXPECT_EQ(form.EditPassWord->Text(), "*****");
  form.CheckBoxPassWord->SetChecked(true);
  EXPECT_TRUE(form.EditPassWord->Visible());
  EXPECT_EQ(form.EditPassWord->Text(), "*****");
  EXPECT_FALSE(form.BtnPassWord->Enabled());
  form.BtnOKClick(form.BtnOK);
  EXPECT_EQ(Ini(SetteiPassWordUse), "1");
}

// Use=1 with no record ticks the box and shows an empty edit. OK still writes Use=0 and hides the
// edit, because there is no password to ask for.
TEST_F(SetteiPassWordTest, UseWithoutRecordIsSwitchedOffByOk) {
  WriteSettings("[PassWord]\nUse=1\n");
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  EXPECT_TRUE(form.CheckBoxPassWord->Checked());
  EXPECT_TRUE(form.EditPassWord->Visible());
  EXPECT_EQ(form.EditPassWord->Text(), "");
  EXPECT_FALSE(form.BtnPassWord->Enabled());
  form.BtnOKClick(form.BtnOK);
  EXPECT_EQ(Ini(SetteiPassWordUse), "0");
  EXPECT_FALSE(form.EditPassWord->Visible());
}

// A record file holding no readable password counts as no record at all. Showing unticks the box
// despite Use=1, and OK writes Use=0 even after the box is ticked by hand.
TEST_F(SetteiPassWordTest, RecordWithoutAPassWordCountsAsNoneAtShowAndAtOk) {
  WriteSettings("[PassWord]\nUse=1\n");
  WriteFile(PassWordFileName, "damaged");
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  EXPECT_FALSE(form.CheckBoxPassWord->Checked());
  EXPECT_FALSE(form.EditPassWord->Visible());
  EXPECT_FALSE(form.BtnPassWord->Visible());
  // Ticked again without registering a password: the saver would run without one.
  form.CheckBoxPassWord->SetChecked(true);
  form.BtnOKClick(form.BtnOK);
  EXPECT_EQ(Ini(SetteiPassWordUse), "0");
  EXPECT_FALSE(form.EditPassWord->Visible());
}

// The editor is a script standing in for the Windows folder's notepad.exe: it notes its
// arguments, and leaves the file with $EDITOR_LINES lines after a short while.
class SetteiAddWordTest : public SetteiFormTest {
protected:
  // The folder name contains a space, so the editor's path must be passed to the process as a
  // single argument.
  void InstallEditor() const { InstallEditorAt(home_ / "Win dows" / "notepad.exe"); }

  // Such a script at `editor`, noting its arguments beside it.
  static void InstallEditorAt(const fs::path &editor) {
    fs::create_directories(editor.parent_path());
    // The script writes its arguments one per line into "arguments" beside itself. It waits 0.2 s,
    // so the dialog pumps messages while the editor is open. It then rewrites its first argument
    // with $EDITOR_LINES lines.
    std::ofstream(editor) << "#!/bin/sh\n"
                             "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments\"\n"
                             "sleep 0.2\n"
                             "i=0; : > \"$1\"\n"
                             "while [ $i -lt \"$EDITOR_LINES\" ]; do echo line >> \"$1\"; "
                             "i=$((i+1)); done\n";
    // Owner execute permission lets the form start the script.
    fs::permissions(editor, fs::perms::owner_all);
  }

  std::string EditorArguments() const { return ArgumentsIn(home_ / "Win dows"); }
  // This reads as empty when that editor was never run, because it then wrote no arguments file.
  static std::string ArgumentsIn(const fs::path &folder) {
    return support::ReadFile(folder / "arguments");
  }

  // The defaults are the opposite of what a locked dialog shows, so a test cannot pass when the
  // hook never ran; `seen` tells whether it did.
  struct LockSeen {
    bool seen = false;
    bool ok = true, cancel = true, addWord = true, onlyAddWord = true, font = false;
    bool closeRefused = false;
  };

  // Notes, while the editor runs, what the dialog lets the user do.
  void WatchLock(LockSeen &lock) {
    // The hook fires on message pumping while the editor runs, but only the first call is
    // recorded.
    Application->SetMessagePumpHook([this, &lock] {
      if (lock.seen)
        return;
      lock.seen = true;
      lock.ok = form_->BtnOK->Enabled();
      lock.cancel = form_->BtnCancel->Enabled();
      lock.addWord = form_->BtnAddWord->Enabled();
      lock.onlyAddWord = form_->CheckBoxOnlyAddWord->Enabled();
      lock.font = form_->BtnFont->Enabled();
      // A close event is sent to the window the way a window manager would. It counts as refused
      // only if the form stays visible and the event was not accepted.
      QWindow *window = form_->Widget()->windowHandle();
      QCloseEvent close;
      QCoreApplication::sendEvent(window, &close);
      lock.closeRefused = form_->Visible() && !close.isAccepted();
    });
  }
};

// With no added-words file, the cannot-open message is shown and no control is left disabled.
TEST_F(SetteiAddWordTest, MissingFileIsReportedAndLocksNothing) {
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  form.BtnAddWordClick(form.BtnAddWord);
  EXPECT_EQ(Messages(), "ルミナーレ\tファイル(追加問題.txt)を開けません。\n");
  EXPECT_TRUE(form.BtnAddWord->Enabled());
  EXPECT_TRUE(form.BtnOK->Enabled());
}

// While the editor runs, OK, Cancel, the AddWord button and the Only box are disabled, Font stays
// usable, and closing is refused. Afterwards, 16 lines keep Only ticked and enabled. 15 lines
// untick and disable it and write Only=0 at once.
TEST_F(SetteiAddWordTest, EditedLineCountDecidesTheOnlyAddedChoice) {
  InstallEditor();
  for (int lines : {16, 15}) {
    WriteAddedWords(16);
    WriteSettings("[AddWord]\nOnly=1\n");
    // The script reads this variable, and the editor process inherits it, so it is set before the
    // click.
    setenv("EDITOR_LINES", std::to_string(lines).c_str(), 1);
    TSayloomLumivaneSaverSetteiForm &form = Shown();
    ASSERT_TRUE(form.CheckBoxOnlyAddWord->Checked());
    LockSeen lock;
    WatchLock(lock);
    form.BtnAddWordClick(form.BtnAddWord);
    // The hook is removed so later pumping is no longer watched; `lock` lives only in this pass.
    Application->SetMessagePumpHook(nullptr);
    EXPECT_TRUE(lock.seen);
    EXPECT_FALSE(lock.ok || lock.cancel || lock.addWord || lock.onlyAddWord) << lines;
    EXPECT_TRUE(lock.font);
    EXPECT_TRUE(lock.closeRefused);
    // The editor gets exactly one argument: the added-words file path, in UTF-8.
    EXPECT_EQ(EditorArguments(), win32::Cp932ToUtf8(DataFile(AddedWordFileName())) + "\n");
    EXPECT_EQ(form.CheckBoxOnlyAddWord->Checked(), lines == 16) << lines;
    EXPECT_EQ(form.CheckBoxOnlyAddWord->Enabled(), lines == 16) << lines;
    EXPECT_EQ(Ini(SetteiAddWordOnly), lines == 16 ? "1" : "0") << lines;
    EXPECT_TRUE(form.BtnOK->Enabled() && form.BtnCancel->Enabled() && form.BtnAddWord->Enabled());
    // The form is freed so the next pass's Shown() builds a new form that reads the rewritten
    // files.
    form_->Free();
    form_ = nullptr;
  }
  unsetenv("EDITOR_LINES");
}

// Three lines force the reset of AddWord/Only, and the blocked Settei.ini refuses it. The
// exception still leaves the click. Even so, the dialog is unlocked again, Only is disabled, and a
// close event now closes the form.
TEST_F(SetteiAddWordTest, DialogIsUnlockedWhenTheResetCannotBeSaved) {
  InstallEditor();
  WriteAddedWords(16);
  // A folder where Settei.ini should be: the reset of AddWord/Only is refused.
  fs::create_directories(FileSystemPath(DataFile(SetteiFileName)));
  setenv("EDITOR_LINES", "3", 1);
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  EXPECT_THROW(form.BtnAddWordClick(form.BtnAddWord), EIniFileException);
  unsetenv("EDITOR_LINES");
  EXPECT_TRUE(form.BtnOK->Enabled() && form.BtnCancel->Enabled() && form.BtnAddWord->Enabled());
  EXPECT_FALSE(form.CheckBoxOnlyAddWord->Enabled());
  QCloseEvent close;
  QCoreApplication::sendEvent(form.Widget()->windowHandle(), &close);
  EXPECT_FALSE(form.Visible());
}

// No editor is installed, so starting one fails. The cannot-open message is shown, the buttons are
// unlocked, Only stays enabled only with 16 lines, and a close event closes the form.
TEST_F(SetteiAddWordTest, EditorThatCannotStartRestoresTheDialog) {
  for (int lines : {16, 15}) {
    fs::remove(home_ / "messages.log");
    WriteAddedWords(lines);
    WriteSettings("");
    TSayloomLumivaneSaverSetteiForm &form = Shown();
    form.BtnAddWordClick(form.BtnAddWord);
    EXPECT_EQ(Messages(), "ルミナーレ\tファイル(追加問題.txt)を開けません。\n");
    EXPECT_EQ(form.CheckBoxOnlyAddWord->Enabled(), lines == 16) << lines;
    EXPECT_TRUE(form.BtnOK->Enabled() && form.BtnCancel->Enabled() && form.BtnAddWord->Enabled());
    QCloseEvent close;
    QCoreApplication::sendEvent(form.Widget()->windowHandle(), &close);
    EXPECT_FALSE(form.Visible());
    form_->Free();
    form_ = nullptr;
  }
}

// A desktop whose default editor for text runs in a terminal, where it would be started without
// one and end at once, and perhaps a plain editor after it.
class SetteiDesktopEditorTest : public SetteiAddWordTest {
protected:
  // The terminal editor is the text/plain default. The plain one, when added, is only another
  // handler for the same type.
  void InstallDesktop(bool plainEditor) const {
    support::Desktop desktop(home_ / "desktop");
    InstallEditorAt(home_ / "terminal" / "vi");
    desktop.AddApplication("vi.desktop",
                           {.exec = "\"" + (home_ / "terminal" / "vi").string() + "\" %F",
                            .mimeTypes = "text/plain;",
                            .terminal = true});
    if (plainEditor) {
      InstallEditorAt(home_ / "plain" / "edit");
      desktop.AddApplication("edit.desktop",
                             {.exec = "\"" + (home_ / "plain" / "edit").string() + "\" %U",
                              .mimeTypes = "text/plain;"});
    }
    desktop.WriteMimeApps("[Default Applications]\ntext/plain=vi.desktop;\n");
  }
};

// The plain editor receives the file as its only argument and the terminal one is never run, so
// its arguments read empty. No message is shown.
TEST_F(SetteiDesktopEditorTest, ATerminalEditorIsPassedOverForTheNextOne) {
  if (support::RanInOwnProcess())
    return;
  InstallDesktop(true);
  WriteAddedWords(16);
  setenv("EDITOR_LINES", "16", 1);
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  LockSeen lock;
  WatchLock(lock);
  form.BtnAddWordClick(form.BtnAddWord);
  Application->SetMessagePumpHook(nullptr);
  unsetenv("EDITOR_LINES");
  EXPECT_TRUE(lock.seen);
  EXPECT_EQ(ArgumentsIn(home_ / "plain"), win32::Cp932ToUtf8(DataFile(AddedWordFileName())) + "\n");
  EXPECT_EQ(ArgumentsIn(home_ / "terminal"), "");
  EXPECT_EQ(Messages(), "");
}

// A terminal editor as the only choice is treated like no editor. The cannot-open message is
// shown, the dialog is left unlocked, and Only stays enabled with 16 lines.
TEST_F(SetteiDesktopEditorTest, OnlyATerminalEditorIsLikeNoEditor) {
  if (support::RanInOwnProcess())
    return;
  InstallDesktop(false);
  WriteAddedWords(16);
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  form.BtnAddWordClick(form.BtnAddWord);
  EXPECT_EQ(Messages(), "ルミナーレ\tファイル(追加問題.txt)を開けません。\n");
  EXPECT_EQ(ArgumentsIn(home_ / "terminal"), "");
  EXPECT_TRUE(form.BtnOK->Enabled() && form.BtnCancel->Enabled() && form.BtnAddWord->Enabled());
  EXPECT_TRUE(form.CheckBoxOnlyAddWord->Enabled());
}

} // namespace
