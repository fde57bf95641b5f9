/*
 * Tests the music part of the settings dialog: choosing a music folder, choosing a single music
 * file, and how the BGM check box and radio group enable their controls. A folder is accepted only
 * when a search below it finds a lowercase .mid or .mp3 file. SetteiMusicTest builds real folder
 * trees under the fixture's home_. It then swaps the folder and file choosers for hooks that
 * answer as told and count how often they were opened. Each test drives the form's handlers
 * directly and reads back Settei.ini, the labels and the message log. A hook must be installed
 * before the click or the showing that opens its chooser.
 */
#include "settei_form_fixture.h"

#include <fstream>
#include <set>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Adds helpers that build folder trees and answer the form's choosers, plus fields the hooks
// update so tests can check whether, and in what state, a chooser was offered.
class SetteiMusicTest : public SetteiFormTest {
protected:
  // Makes the files (and with them their folders) below a fresh folder named `name`.
  fs::path MusicTree(const std::string &name, std::initializer_list<const char *> files) {
    // The root is made even when `files` is empty, so the "empty" case still has a real folder to
    // choose.
    fs::path root = home_ / name;
    fs::create_directories(root);
    for (const char *file : files) {
      // The parent folders are created first because an ofstream does not create missing
      // directories. Each file gets one byte, so none is empty.
      fs::create_directories((root / file).parent_path());
      std::ofstream(root / file) << "x";
    }
    return root;
  }

  // Answers the folder chooser with `folder`, noting whether the searching label was up.
  void AnswerFolder(const fs::path &folder) {
    // Installing the hook replaces any earlier one, so inside a loop each click receives the
    // folder of the current case.
    vcl::SetSelectDirectoryHook([this, folder](const AnsiString &caption, std::string &directory) {
      ++foldersOffered_;
      // This is read while the chooser is open, after the form has raised the searching label.
      // Tests compare it with the label being hidden again once the click returns.
      searchingShown_ = form_->LblKensakuchu->Visible();
      EXPECT_EQ(caption,
                Cp932("midiファイル・mp3ファイルが存在するフォルダかドライブを選んでください。"));
      // Returning true with `directory` filled acts as a confirmed choice.
      directory = folder.string();
      return true;
    });
  }

  // Answers the file chooser with `fileName`, given in code page 932 and handed back in UTF-8.
  // When `confirmed` is false it cancels instead and leaves `chosen` untouched.
  void AnswerFile(const AnsiString &fileName, bool confirmed = true) {
    vcl::SetOpenDialogHook(
        [this, fileName, confirmed](const TOpenDialog &dialog, std::string &chosen) {
          ++filesOffered_;
          EXPECT_EQ(dialog.Title(), Cp932("BGMの指定"));
          EXPECT_EQ(dialog.Filter(), Cp932("mp3ファイル; midiファイル|*.mp3; *.mid"));
          if (confirmed)
            chosen = win32::Cp932ToUtf8(fileName);
          return confirmed;
        });
  }

  // Counts the times the form opened the folder chooser.
  int foldersOffered_ = 0;
  // Counts the times the form opened the file chooser.
  int filesOffered_ = 0;
  // Holds whether the searching label was visible when the folder chooser last opened.
  bool searchingShown_ = false;
};

// A music file counts at any depth, even inside a hidden folder. Upper- or mixed-case extensions
// do not count, and neither do names such as a.mid.txt or a folder called y.mp3. A tree with no
// files is refused, showing one message.
TEST_F(SetteiMusicTest, FolderIsAcceptedOnlyWithAnExactMusicExtensionSomewhereBelow) {
  const struct {
    const char *name;
    std::initializer_list<const char *> files;
    bool accepted;
  } cases[] = {
      {"deep", {"a/b/song.mid", "a/readme.txt"}, true},
      {"upper", {"SONG.MP3", "x/Track.Mid"}, false},
      {"lookalikes", {"a.mid.txt", "y.mp3/notes.txt"}, false},
      {"hidden", {".secret/tune.mp3"}, true},
      {"empty", {}, false},
  };
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  for (const auto &test : cases) {
    // The log is removed for each case, so Messages() holds only this click's output.
    fs::remove(home_ / "messages.log");
    fs::path folder = MusicTree(test.name, test.files);
    AnswerFolder(folder);
    form.BtnMusicFoldaClick(form.BtnMusicFolda);
    EXPECT_TRUE(searchingShown_) << test.name;
    EXPECT_FALSE(form.LblKensakuchu->Visible()) << test.name;
    if (test.accepted) {
      EXPECT_EQ(Ini(SetteiBGMMusicFolda), folder.string()) << test.name;
      // The label shows the accepted folder in its shortened form.
      EXPECT_EQ(form.LblMusicFolda->Caption(), ShortenPathText(folder.string())) << test.name;
      EXPECT_EQ(Messages(), "") << test.name;
    } else {
      // A refused folder leaves the stored folder unchanged and shows the message instead.
      EXPECT_NE(Ini(SetteiBGMMusicFolda), folder.string()) << test.name;
      EXPECT_EQ(Messages(), "ルミナーレ\t選択したフォルダには音楽ファイルがありません。\\n"
                            "他のフォルダを選んでください。\n")
          << test.name;
    }
  }
}

// CollectMusicFiles keeps only the first music file it meets in each folder. So sub gives one of
// c.mp3 and d.mid, third gives f.mid and other gives nothing: 2 entries. Which file of sub comes
// first depends on directory order, so only the parent folders are compared.
TEST_F(SetteiMusicTest, SearchStopsEachFolderAtItsFirstMusicFile) {
  fs::path root = MusicTree("tree", {"sub/c.mp3", "sub/d.mid", "other/e.txt", "third/f.mid"});
  TSayloomLumivaneSaverSetteiForm &form = Form();
  // The list is created here because the search appends to MusicFileList and is called directly,
  // without the click.
  form.MusicFileList = std::make_unique<TStringList>();
  form.CollectMusicFiles(win32::Utf8ToCp932(root.string()));
  std::set<std::string> folders;
  for (int i = 0; i < form.MusicFileList->Count(); ++i)
    folders.insert(fs::path((*form.MusicFileList)[i]).parent_path().string());
  EXPECT_EQ(form.MusicFileList->Count(), 2);
  EXPECT_EQ(folders, (std::set<std::string>{(root / "sub").string(), (root / "third").string()}));
}

// The cases work as follows. In "behind", music holds only notes.txt, but its link leads to a
// tune, so 1 is found. In "twoWays", real is reachable directly and through alias and is still
// counted once. In "andBack", a link leads out and another leads back to music, and the search
// ends with 1. "cycle" has two loops and no music, so it finds 0 and still ends. The click must
// agree, storing the folder exactly when something is found.
TEST_F(SetteiMusicTest, FolderLinksAreFollowedAndEachFolderIsEnteredOnce) {
  // Links and their targets are named from the case's folder; the folder searched is its
  // "music". Each case lists how many files the search finds (one a folder at the most).
  const struct {
    const char *name;
    std::initializer_list<const char *> files;
    std::vector<std::pair<const char *, const char *>> links;
    int found;
  } cases[] = {
      {"behind", {"music/notes.txt", "library/real/tune.mid"}, {{"music/lib", "library/real"}}, 1},
      {"twoWays", {"music/real/tune.mid"}, {{"music/alias", "music/real"}}, 1},
      {"andBack",
       {"library/real/deeper/tune.mp3"},
       {{"music/lib", "library/real"}, {"library/real/back", "music"}},
       1},
      {"cycle", {"music/a/notes.txt"}, {{"music/a/loop", "music"}, {"music/up", "music/a"}}, 0},
  };
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  for (const auto &test : cases) {
    fs::path root = MusicTree(test.name, test.files);
    for (const auto &[link, target] : test.links) {
      fs::create_directories((root / link).parent_path());
      // Only the link itself is created, so its parent folder is made first. The target is given
      // as an absolute path below the case root.
      fs::create_directory_symlink(root / target, root / link);
    }
    const fs::path music = root / "music";
    form.MusicFileList = std::make_unique<TStringList>();
    form.CollectMusicFiles(win32::Utf8ToCp932(music.string()));
    EXPECT_EQ(form.MusicFileList->Count(), test.found) << test.name;
    // Both are cleared so the click searches as on a fresh form. The click is also expected to
    // leave SearchedMusicFolders empty when it ends.
    form.MusicFileList.reset();
    form.SearchedMusicFolders.clear();

    fs::remove(home_ / "messages.log");
    AnswerFolder(music);
    form.BtnMusicFoldaClick(form.BtnMusicFolda);
    // The folder is stored exactly when music was found, and the message log stays empty exactly
    // then.
    EXPECT_EQ(Ini(SetteiBGMMusicFolda) == music.string(), test.found > 0) << test.name;
    EXPECT_EQ(Messages().empty(), test.found > 0) << test.name;
    EXPECT_TRUE(form.SearchedMusicFolders.empty()) << test.name;
  }
}

// Saving the accepted folder throws EIniFileException out of the click. Even so, the searching
// label must be hidden and the file list released, so that cleanup has to run on the exception
// path too.
TEST_F(SetteiMusicTest, SearchingLabelGoesAlsoWhenTheChoiceCannotBeSaved) {
  fs::path root = MusicTree("music", {"tune.mp3"});
  // A folder where Settei.ini should be: every write to it is refused.
  fs::create_directories(FileSystemPath(DataFile(SetteiFileName)));
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  AnswerFolder(root);
  EXPECT_THROW(form.BtnMusicFoldaClick(form.BtnMusicFolda), EIniFileException);
  EXPECT_FALSE(form.LblKensakuchu->Visible());
  EXPECT_EQ(form.MusicFileList, nullptr);
}

// Text of up to 30 characters stays whole. Longer text keeps its first 3 and last 25 characters
// around "..", 30 in all. For example, the 31-character path loses "345": "/12" + ".." +
// "6789/123456789/1234567890". Characters, not code page 932 bytes, are counted: eight "/音楽" parts
// plus "/曲.mid" make 30 characters, so that path stays whole despite its longer byte length.
TEST_F(SetteiMusicTest, ShortensPathsLongerThanThirtyUnits) {
  const std::pair<const char *, const char *> cases[] = {
      {"/123456789/123456789/123456789", "/123456789/123456789/123456789"},
      {"/123456789/123456789/1234567890", "/12..6789/123456789/1234567890"},
      {"/音楽/音楽/音楽/音楽/音楽/音楽/音楽/音楽/曲.mid",
       "/音楽/音楽/音楽/音楽/音楽/音楽/音楽/音楽/曲.mid"},
      {"/音楽/音楽/音楽/音楽/音楽/音楽/音楽/音楽/音楽/曲.mid",
       "/音楽..楽/音楽/音楽/音楽/音楽/音楽/音楽/曲.mid"},
      {"", ""},
  };
  for (const auto &[path, shown] : cases)
    EXPECT_EQ(win32::Cp932ToUtf8(ShortenPathText(Cp932(path))), shown) << path;
}

// Ticking BGM and picking item 0 with no stored file opens the file chooser once. The choice is
// written to Settei.ini at once, before OK. The later Cancel writes neither the Music nor the
// Random key.
TEST_F(SetteiMusicTest, ChosenFileIsSavedAtOnceAndStaysAfterCancel) {
  WriteSettings("[BGM]\nMusic=0\nRandom=1\n");
  // The settings are removed again, so the form starts with nothing stored and Ini() reports
  // "(none)" for keys never written.
  fs::remove_all(FileSystemPath(dataFolder_));
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  // A path with spaces and Japanese text checks both the code page conversion and the shortened
  // label.
  AnsiString chosen =
      win32::Utf8ToCp932((home_ / "曲 の フォルダ" / "very long name of a song.mp3").string());
  AnswerFile(chosen);
  form.CheckBoxBGM->SetChecked(true);
  EXPECT_TRUE(form.RadioGroupBGM->Enabled());
  form.RadioGroupBGM->SetItemIndex(0);
  EXPECT_EQ(filesOffered_, 1);
  EXPECT_EQ(Ini(SetteiBGMMusicName), chosen);
  EXPECT_EQ(form.LblMusicName->Caption(), ShortenPathText(chosen));
  EXPECT_TRUE(form.BtnMusicName->Enabled());
  EXPECT_FALSE(form.BtnMusicFolda->Enabled());
  form.BtnCancelClick(form.BtnCancel);
  EXPECT_EQ(Ini(SetteiBGMMusic), "(none)");
  EXPECT_EQ(Ini(SetteiBGMRandom), "(none)");
}

// A name that contains a character outside code page 932 is refused by both choosers. Neither
// label changes, Settei.ini is never created, and the refusal is shown once per chooser, so twice.
TEST_F(SetteiMusicTest, NamesCodePage932CannotHoldAreRefused) {
  fs::path folder = MusicTree("曲😀", {"tune.mid"});
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  AnswerFolder(folder);
  form.BtnMusicFoldaClick(form.BtnMusicFolda);
  vcl::SetOpenDialogHook([&](const TOpenDialog &, std::string &chosen) {
    // The hook hands back a UTF-8 path that cannot be converted to code page 932.
    chosen = (folder / "tune.mid").string();
    return true;
  });
  form.BtnMusicNameClick(form.BtnMusicName);
  EXPECT_EQ(form.LblMusicFolda->Caption(), "");
  EXPECT_EQ(form.LblMusicName->Caption(), "");
  EXPECT_FALSE(std::filesystem::exists(FileSystemPath(DataFile(SetteiFileName))));
  std::string refusal = "ルミナーレ\t選んだ名前には、この環境で扱えない文字が含まれています。\\n"
                        "別のものを選んでください。\n";
  EXPECT_EQ(Messages(), refusal + refusal);
}

// With a file already stored, selecting item 0 opens no chooser. Only the file button opens one,
// and its answer replaces the stored name.
TEST_F(SetteiMusicTest, ItemWithAShownPathOpensNoChooserButItsButtonDoes) {
  WriteSettings("[BGM]\nMusic=1\nRandom=1\nMusicName=/m/a.mid\nMusicFolda=/m\n");
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  AnswerFile("/m/b.mp3");
  form.RadioGroupBGM->SetItemIndex(0);
  EXPECT_EQ(filesOffered_, 0);
  EXPECT_TRUE(form.BtnMusicName->Enabled());
  // The folder label is disabled because item 0 is the single-file item.
  EXPECT_FALSE(form.LblMusicFolda->Enabled());
  form.BtnMusicNameClick(form.BtnMusicName);
  EXPECT_EQ(filesOffered_, 1);
  EXPECT_EQ(Ini(SetteiBGMMusicName), "/m/b.mp3");
}

// Music=1, Random=0 and no stored file make showing open the file chooser at once. Cancelling it
// leaves the name empty while the file controls stay enabled and the folder controls disabled.
TEST_F(SetteiMusicTest, ShowingWithMusicOnAndNoFileOpensTheFileChooser) {
  WriteSettings("[BGM]\nMusic=1\nRandom=0\n");
  // The hook must be set before Shown(), because the chooser opens during showing.
  AnswerFile("", false);
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  EXPECT_EQ(filesOffered_, 1);
  EXPECT_EQ(form.LblMusicName->Caption(), "");
  EXPECT_TRUE(form.BtnMusicName->Enabled());
  EXPECT_TRUE(form.LblMusicName->Enabled());
  EXPECT_FALSE(form.BtnMusicFolda->Enabled());
  EXPECT_FALSE(form.LblMusicFolda->Enabled());
}

// Unticking BGM disables the radio group and all four music controls. Ticking it again enables the
// group and only the controls of the selected item 1, the folder item. OK then writes the Music
// and Random keys.
TEST_F(SetteiMusicTest, MusicCheckBoxFollowsTheSelectedItem) {
  WriteSettings("[BGM]\nMusic=1\nRandom=1\nMusicFolda=/m\n");
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  form.CheckBoxBGM->SetChecked(false);
  for (TControl *control :
       std::initializer_list<TControl *>{form.RadioGroupBGM, form.BtnMusicName, form.LblMusicName,
                                         form.BtnMusicFolda, form.LblMusicFolda})
    EXPECT_FALSE(control->Enabled());
  form.CheckBoxBGM->SetChecked(true);
  EXPECT_TRUE(form.RadioGroupBGM->Enabled());
  EXPECT_TRUE(form.BtnMusicFolda->Enabled());
  EXPECT_TRUE(form.LblMusicFolda->Enabled());
  EXPECT_FALSE(form.BtnMusicName->Enabled());
  form.BtnOKClick(form.BtnOK);
  EXPECT_EQ(Ini(SetteiBGMMusic), "1");
  EXPECT_EQ(Ini(SetteiBGMRandom), "1");
}

} // namespace
