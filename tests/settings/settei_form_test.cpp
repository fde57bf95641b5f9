/*
 * Tests the settings dialog as a whole. It covers what showing reads from the settings files and
 * the added-words file, the values clamped or replaced on the way, and what OK writes. It also
 * covers that Cancel writes nothing, the font chooser, the link and help actions, the banner
 * picture, and how failed writes are shown. Each test gets the form through the fixture's Shown(),
 * calls handlers or clicks buttons directly, and reads back with ReadFile() and Ini(). Loops that
 * show the form more than once free form_ and set it to null, so the next Shown() builds a fresh
 * form.
 */
#include "settei_form_fixture.h"

#include "platform/vcl/forms.h"
#include "platform/win32/kernel32.h"
#include "settings/pass_word_record.h"
#include "tests/support/ordinary_user.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace {

// With nothing stored, OK writes every key with its default and hides the form. The defaults are
// the default font name, charset 128, start time 70, display time 5 and every switch off.
TEST_F(SetteiFormTest, FirstOkAfterInstallationWritesTheStateAtCreation) {
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  EXPECT_EQ(form.LblPassWord->Caption(), Cp932("パスワード\r(半角英数文字)"));
  EXPECT_EQ(form.ClientWidth(), 485);
  EXPECT_EQ(form.ClientHeight(), 397);
  form.BtnOKClick(form.BtnOK);
  EXPECT_EQ(ReadFile(FontFileName), "\x01");
  const std::pair<TSetteiKey, AnsiString> expected[] = {
      {SetteiFontName, DefaultFontName()},
      {SetteiFontCharset, "128"},
      {SetteiAddWordOnly, "0"},
      {SetteiBGMMusic, "0"},
      {SetteiBGMRandom, "0"},
      {SetteiSeikaiStartTime, "70"},
      {SetteiSeikaiHyojiTime, "5"},
      {SetteiPassWordUse, "0"},
  };
  for (const auto &[key, value] : expected)
    EXPECT_EQ(Ini(key), value) << key.Section << "/" << key.Ident;
  EXPECT_FALSE(form.Visible());
}

// Stored values are shown as they are, except the times. Start time 200 is clamped to 120 and
// display time 0 to 1, and OK writes the clamped values back.
TEST_F(SetteiFormTest, ShowsStoredSettingsClampingTheTimes) {
  const AnsiString installed = Screen->Fonts().front();
  WriteAddedWords(16);
  WriteSettings("[Font]\nName=" + win32::Cp932ToUtf8(installed) +
                    "\nCharSet=0\n[AddWord]\nOnly=1\n[BGM]\nMusic=1\nRandom=1\n"
                    "MusicName=/music/one.mid\nMusicFolda=/music\n"
                    "[SeikaiStartTime]\nValue=200\n[SeikaiHyojiTime]\nValue=0\n",
                FontStyleBold | FontStyleItalic);
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  EXPECT_EQ(form.LblFont->Caption(), installed);
  EXPECT_EQ(form.LblFont->Font().Name(), installed);
  EXPECT_EQ(form.LblFont->Font().Charset(), 0);
  EXPECT_EQ(form.LblFont->Font().Style(), (TFontStyles{fsBold, fsItalic}));
  // The label height is fixed at -16 whatever font is stored.
  EXPECT_EQ(form.LblFont->Font().Height(), -16);
  EXPECT_TRUE(form.CheckBoxOnlyAddWord->Checked());
  EXPECT_TRUE(form.CheckBoxOnlyAddWord->Enabled());
  EXPECT_TRUE(form.CheckBoxBGM->Checked());
  // Random=1 selects item 1, the folder item, so only the folder button is enabled.
  EXPECT_EQ(form.RadioGroupBGM->ItemIndex(), 1);
  EXPECT_TRUE(form.BtnMusicFolda->Enabled());
  EXPECT_FALSE(form.BtnMusicName->Enabled());
  EXPECT_EQ(form.LblMusicName->Caption(), "/music/one.mid");
  EXPECT_EQ(form.TrackBarSeikaiStartTime->Position(), 120);
  EXPECT_EQ(form.TrackBarSeikaiHyojiTime->Position(), 1);
  form.BtnOKClick(form.BtnOK);
  EXPECT_EQ(ReadFile(FontFileName), "\x03");
  EXPECT_EQ(Ini(SetteiFontName), installed);
  EXPECT_EQ(Ini(SetteiFontCharset), "0");
  EXPECT_EQ(Ini(SetteiBGMRandom), "1");
  EXPECT_EQ(Ini(SetteiSeikaiStartTime), "120");
  EXPECT_EQ(Ini(SetteiSeikaiHyojiTime), "1");
}

// Settei.ini alone is ignored. Without the font file as well, showing uses the defaults (BGM off,
// start time 70), and OK overwrites the stored 30 with 70.
TEST_F(SetteiFormTest, ReadsNothingUnlessBothSettingsFilesExist) {
  WriteFile(SetteiFileName, "[BGM]\nMusic=1\n[SeikaiStartTime]\nValue=30\n");
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  EXPECT_FALSE(form.CheckBoxBGM->Checked());
  EXPECT_FALSE(form.RadioGroupBGM->Enabled());
  EXPECT_EQ(form.TrackBarSeikaiStartTime->Position(), 70);
  form.BtnOKClick(form.BtnOK);
  EXPECT_EQ(Ini(SetteiBGMMusic), "0");
  EXPECT_EQ(Ini(SetteiSeikaiStartTime), "70");
}

// The font name must match exactly, letter case included. The first installed face with its case
// flipped, and an unknown name, are both shown and saved as the default font.
TEST_F(SetteiFormTest, FaceNotInstalledExactlyIsShownAsTheDefault) {
  AnsiString installed = Screen->Fonts().front();
  AnsiString otherCase = installed;
  std::transform(otherCase.begin(), otherCase.end(), otherCase.begin(), [](unsigned char c) {
    return std::islower(c) ? std::toupper(c) : std::tolower(c);
  });
  // This guards against a face name without letters, which would make both cases the same.
  ASSERT_NE(otherCase, installed);
  for (const AnsiString &face : {otherCase, AnsiString("No Such Face")}) {
    WriteSettings("[Font]\nName=" + win32::Cp932ToUtf8(face) + "\n");
    TSayloomLumivaneSaverSetteiForm &form = Shown();
    EXPECT_EQ(form.LblFont->Caption(), DefaultFontName()) << face;
    form.BtnOKClick(form.BtnOK);
    EXPECT_EQ(Ini(SetteiFontName), DefaultFontName());
    form_->Free();
    form_ = nullptr;
  }
}

// A missing added-words file (-1) or one with only 15 lines makes showing untick and disable Only
// and write Only=0 at once, before any OK.
TEST_F(SetteiFormTest, ShortAddedWordsFileResetsOnlyAtOnceOnShowing) {
  for (int lines : {-1, 15}) {
    if (lines >= 0)
      WriteAddedWords(lines);
    WriteSettings("[AddWord]\nOnly=1\n");
    TSayloomLumivaneSaverSetteiForm &form = Shown();
    EXPECT_FALSE(form.CheckBoxOnlyAddWord->Checked()) << lines;
    EXPECT_FALSE(form.CheckBoxOnlyAddWord->Enabled()) << lines;
    EXPECT_EQ(Ini(SetteiAddWordOnly), "0") << lines;
    form_->Free();
    form_ = nullptr;
  }
}

// The chooser is offered the current font, the default face at height -12, with no options. Face,
// charset and style are taken from its answer. The label keeps height -16 and the window-text
// colour, ignoring the -40 and the purple. A cancelled chooser changes nothing, even though its
// hook renamed the font.
TEST_F(SetteiFormTest, FontChoiceTakesFaceCharsetAndStyleButNotSizeOrColour) {
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  TFont offered;
  vcl::SetFontDialogHook([&](TFont &font, TFontDialogOptions options) {
    offered = font;
    EXPECT_EQ(options, 0u);
    font.SetName("IPAGothic");
    font.SetCharset(0);
    font.SetStyle({fsItalic});
    font.SetHeight(-40);
    font.SetColor(clPurple);
    return true;
  });
  form.BtnFontClick(form.BtnFont);
  EXPECT_EQ(offered.Name(), Cp932("ＭＳ Ｐゴシック"));
  EXPECT_EQ(offered.Height(), -12);
  EXPECT_EQ(form.LblFont->Caption(), "IPAGothic");
  EXPECT_EQ(form.LblFont->Font().Name(), "IPAGothic");
  EXPECT_EQ(form.LblFont->Font().Charset(), 0);
  EXPECT_EQ(form.LblFont->Font().Style(), TFontStyles{fsItalic});
  EXPECT_EQ(form.LblFont->Font().Height(), -16);
  EXPECT_EQ(form.LblFont->Font().Color(), clWindowText);

  vcl::SetFontDialogHook([](TFont &font, TFontDialogOptions) {
    font.SetName("Other");
    return false;
  });
  form.BtnFontClick(form.BtnFont);
  EXPECT_EQ(form.LblFont->Caption(), "IPAGothic");
  form.BtnOKClick(form.BtnOK);
  EXPECT_EQ(ReadFile(FontFileName), "\x02");
  EXPECT_EQ(Ini(SetteiFontCharset), "0");
}

// Moving over the link turns it purple and adds underline, and moving over the form turns it back
// to green bold italic; the cursor is a hand either way. Clicking the link and Help each log a
// shell "open", one with MakerPageAddress and one with ReadMe.txt in the program folder's data
// folder.
TEST_F(SetteiFormTest, LinkChangesItsLookAndOpensTheAddressAsHelpOpensTheReadMe) {
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  form.LblURLMouseMove(form.LblURL, 0, 1, 1);
  EXPECT_EQ(form.LblURL->Font().Color(), clPurple);
  EXPECT_EQ(form.LblURL->Font().Style(), (TFontStyles{fsBold, fsItalic, fsUnderline}));
  EXPECT_EQ(form.LblURL->Cursor(), crHandPoint);
  form.FormMouseMove(&form, 0, 1, 1);
  EXPECT_EQ(form.LblURL->Font().Color(), clGreen);
  EXPECT_EQ(form.LblURL->Font().Style(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(form.LblURL->Cursor(), crHandPoint);

  form.LblURLClick(form.LblURL);
  form.BtnHelpClick(form.BtnHelp);
  std::string shell = Log("shell.log");
  EXPECT_NE(shell.find(std::string("open\t") + MakerPageAddress + "\t"), std::string::npos);
  EXPECT_NE(shell.find("\t" + win32::Cp932ToUtf8(win32::ProgramFolder()) +
                       "SayloomLumivaneSaverData/ReadMe.txt\t"),
            std::string::npos)
      << shell;
}

// Cancel after a change hides the form without even creating the data folder.
TEST_F(SetteiFormTest, CancelWritesNothing) {
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  form.CheckBoxBGM->SetChecked(true);
  form.BtnCancelClick(form.BtnCancel);
  EXPECT_FALSE(form.Visible());
  EXPECT_FALSE(std::filesystem::exists(FileSystemPath(dataFolder_)));
}

// The banner picture is loaded with the form itself, 274 by 35 pixels, without showing the form.
TEST_F(SetteiFormTest, HoldsTheBannerPicture) {
  const TJPEGImage *picture = Form().ImgRogo->Picture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), 274);
  EXPECT_EQ(picture->Height(), 35);
}

// A user file set read-only in the user's own data folder: its write fails as on Windows, with the
// platform's message for that write shown by the application, and the file stays as it was.
TEST_F(SetteiFormTest, AFileTheUserMayNotWriteIsKeptAndItsFailedWriteIsShown) {
  if (support::RanAsOrdinaryUser())
    return;
  // Builds the expected creation failure: the file's path, then the C library's text for EACCES.
  const auto cannotCreate = [this](const char *name) {
    return "ファイル \"" + win32::Cp932ToUtf8(DataFile(name)) + "\" を作成できません。" +
           std::strerror(EACCES);
  };
  const struct {
    const char *file;
    bool registerPassWord; // else OK
    std::string message;
  } cases[] = {
      {FontFileName, false, cannotCreate(FontFileName)},
      {SetteiFileName, false, win32::Cp932ToUtf8(DataFile(SetteiFileName)) + " に書き込めません"},
      {PassWordFileName, true, cannotCreate(PassWordFileName)},
  };
  for (const auto &item : cases) {
    std::filesystem::remove_all(FileSystemPath(dataFolder_));
    std::filesystem::remove(home_ / "messages.log");
    WriteSettings("[SeikaiStartTime]\nValue=30\n");
    WriteFile(PassWordFileName, "kept as it was");
    WriteAddedWords(16); // else showing would already reset AddWord/Only
    const std::string before = ReadFile(item.file);
    // Only this case's file is made read-only, so the failure and the unchanged content come from
    // that file alone.
    std::filesystem::permissions(FileSystemPath(DataFile(item.file)),
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    TSayloomLumivaneSaverSetteiForm &form = Shown();
    if (item.registerPassWord) {
      form.CheckBoxPassWord->SetChecked(true);
      form.EditPassWord->SetText("abc");
      // Registering writes the password record, while OK writes the font file and Settei.ini.
      form.BtnPassWord->Click();
    } else {
      form.BtnOK->Click();
    }
    EXPECT_EQ(Messages(), "ルミナーレ\t" + item.message + "\n") << item.file;
    EXPECT_EQ(ReadFile(item.file), before) << item.file;
    EXPECT_TRUE(form.Visible()) << item.file << ": the handler stopped at the failure";
    form_->Free();
    form_ = nullptr;
  }
}

// A write that the showing makes (the reset of AddWord/Only, a music file or folder chosen because
// none is stored) fails on a full disk or a read-only Settei.ini: its error is shown once and the
// showing goes on, so the dialog shows the stored settings and OK, once the file can be written
// again, writes them back rather than the state at creation.
TEST_F(SetteiFormTest, AWriteRefusedWhileShowingIsShownAndTheStoredSettingsStillAre) {
  if (support::RanAsOrdinaryUser())
    return;
  const AnsiString installed = Screen->Fonts().front();
  // Longer than the full disk's room, so that only Settei.ini cannot be written.
  const std::string memo = "[Memo]\nText=" + std::string(1500, 'x') + "\n";
  // Each value names the write that showing makes. OnlyAddWordReset comes from the missing
  // added-words file. The music cases come from Music=1 with no stored file (Random=0) or no
  // stored folder (Random=1), which the hooks below answer.
  enum Write { OnlyAddWordReset, MusicFileChosen, MusicFolderChosen };
  const struct {
    const char *name;
    Write write;
    bool fullDisk; // else Settei.ini is read-only
  } cases[] = {{"reset on a full disk", OnlyAddWordReset, true},
               {"reset of a read-only file", OnlyAddWordReset, false},
               {"music file on a full disk", MusicFileChosen, true},
               {"music folder of a read-only file", MusicFolderChosen, false}};
  const std::filesystem::path music = home_ / "music";
  support::WriteFile(music / "one.mid", "MThd");
  vcl::SetOpenDialogHook([&](const TOpenDialog &, std::string &chosen) {
    chosen = (music / "one.mid").string();
    return true;
  });
  vcl::SetSelectDirectoryHook([&](const AnsiString &, std::string &chosen) {
    chosen = music.string();
    return true;
  });
  for (const auto &item : cases) {
    SCOPED_TRACE(item.name);
    std::filesystem::remove_all(FileSystemPath(dataFolder_));
    std::filesystem::remove(home_ / "messages.log");
    // Random=1 makes showing ask for a folder instead of a file.
    const bool random = item.write == MusicFolderChosen;
    const std::string storedMusic =
        item.write == OnlyAddWordReset ? "MusicName=/music/one.mid\nMusicFolda=/music\n" : "";
    WriteSettings("[Font]\nName=" + win32::Cp932ToUtf8(installed) +
                      "\n[AddWord]\nOnly=1\n[BGM]\nMusic=1\nRandom=" + (random ? "1" : "0") + "\n" +
                      storedMusic +
                      "[SeikaiStartTime]\nValue=30\n[SeikaiHyojiTime]\nValue=8\n"
                      "[PassWord]\nUse=1\n" +
                      memo,
                  FontStyleBold);
    // Only the reset case lacks the added-words file, so only that case resets Only while showing.
    if (item.write != OnlyAddWordReset)
      WriteAddedWords(16);
    SavePassWordRecord("abc");
    const std::filesystem::path settei = FileSystemPath(DataFile(SetteiFileName));
    const std::string before = ReadFile(SetteiFileName);
    {
      // The size limit and the read-only mode apply while showing only. The limit ends with this
      // block, and write access is given back before OK.
      std::optional<support::FileSizeLimit> fullDisk;
      if (item.fullDisk)
        fullDisk.emplace(1024);
      else
        std::filesystem::permissions(settei, std::filesystem::perms::owner_read);
      Shown();
    }
    EXPECT_EQ(Messages(), "ルミナーレ\t" + win32::Cp932ToUtf8(DataFile(SetteiFileName)) +
                              " に書き込めません\n");
    // The refused write leaves Settei.ini byte for byte as it was.
    EXPECT_EQ(ReadFile(SetteiFileName), before);
    TSayloomLumivaneSaverSetteiForm &form = *form_;
    EXPECT_EQ(form.LblFont->Caption(), installed);
    // Only is unticked in the form only when showing reset it, even though that reset was never
    // saved.
    EXPECT_EQ(form.CheckBoxOnlyAddWord->Checked(), item.write != OnlyAddWordReset);
    EXPECT_TRUE(form.CheckBoxBGM->Checked());
    EXPECT_EQ(form.RadioGroupBGM->ItemIndex(), random ? 1 : 0);
    EXPECT_EQ(form.BtnMusicName->Enabled(), !random);
    EXPECT_EQ(form.BtnMusicFolda->Enabled(), random);
    EXPECT_EQ(form.LblMusicFolda->Enabled(), random);
    EXPECT_EQ(form.TrackBarSeikaiStartTime->Position(), 30);
    EXPECT_EQ(form.TrackBarSeikaiHyojiTime->Position(), 8);
    EXPECT_TRUE(form.CheckBoxPassWord->Checked());
    EXPECT_TRUE(form.EditPassWord->Visible());
    // The edit shows three asterisks for the stored "abc".
    EXPECT_EQ(form.EditPassWord->Text(), "***");

    // Write permission is restored for every case, including the full-disk ones that never removed
    // it, so OK can write.
    std::filesystem::permissions(settei, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write);
    form.BtnOK->Click();
    EXPECT_FALSE(form.Visible());
    // OK writes the stored settings back, not the state at creation. Only is 0 just where the
    // showing had reset it.
    EXPECT_EQ(ReadFile(FontFileName), "\x01");
    EXPECT_EQ(Ini(SetteiFontName), installed);
    EXPECT_EQ(Ini(SetteiAddWordOnly), item.write == OnlyAddWordReset ? "0" : "1");
    EXPECT_EQ(Ini(SetteiBGMMusic), "1");
    EXPECT_EQ(Ini(SetteiBGMRandom), random ? "1" : "0");
    EXPECT_EQ(Ini(SetteiSeikaiStartTime), "30");
    EXPECT_EQ(Ini(SetteiSeikaiHyojiTime), "8");
    EXPECT_EQ(Ini(SetteiPassWordUse), "1");
    form_->Free();
    form_ = nullptr;
  }
}

} // namespace
