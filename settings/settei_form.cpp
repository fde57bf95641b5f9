/*
 * Builds the settings dialog's controls in code, fills them from the settings file, the font-style
 * file and record.dat each time it is shown, and writes the rest back when OK is pressed. A music
 * file or folder, a registered password and the reset of the added-proverbs mode are written the
 * moment they are chosen, so Cancel does not undo them. The music-folder search keeps its found
 * list and its set of visited folders for one search only. Editing the added-proverbs file locks
 * the dialog's closing paths until the editor process ends.
 */
#include "settings/settei_form.h"

#include "platform/vcl/dialogs.h"
#include "platform/vcl/find_files.h"
#include "platform/vcl/ini_files.h"
#include "platform/vcl/resources.h"
#include "platform/win32/kernel32.h"
#include "platform/win32/kernel32_process.h"
#include "platform/win32/shell32_associations.h"
#include "platform/win32/user32.h"
#include "platform/win32/user32_menu.h"
#include "settings/pass_word_record.h"
#include "settings/user_data_files.h"

#include <algorithm>
#include <functional>

TSayloomLumivaneSaverSetteiForm *SayloomLumivaneSaverSetteiForm = nullptr;

const char *const MakerPageAddress = "https://brellwick.example/sayloom/lumivane/";

namespace {

// The client size in pixels. The constructor centres a box of this size on the screen.
constexpr int kClientWidth = 485;
constexpr int kClientHeight = 397;
// TColor values are in blue-green-red byte order, so 0x0000FF is pure red and 0x808000 is
// half-intensity green plus blue.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kTeal = 0x808000;
// How long one wait for the editor lasts before the dialog's messages are handled again.
constexpr DWORD kEditorPollMs = 50;

// Captions are written as UTF-8 literals and converted to the Windows Japanese code page because
// the controls take ANSI text.
AnsiString Text(const char *utf8) { return win32::Utf8ToCp932(utf8); }

// "ＭＳ Ｐゴシック" (or `face`) with character set 128, `pixels` high.
TFont DialogFont(int pixels, TFontStyles style = {}, TColor color = clWindowText,
                 const char *face = "ＭＳ Ｐゴシック") {
  TFont font;
  font.SetName(Text(face));
  font.SetCharset(SHIFTJIS_CHARSET);
  // A negative height follows the Windows font convention: it asks for the character height in
  // pixels, not the cell height.
  font.SetHeight(-pixels);
  font.SetStyle(style);
  font.SetColor(color);
  return font;
}

const TFontStyles kBold{fsBold};

// A record.dat that holds no readable password counts as none: the saver would run without one.
bool HoldsPassWord(const AnsiString &fileName) {
  if (!FileExists(fileName))
    return false;
  // Only EFOpenError is caught, so a file that exists but cannot be opened also counts as holding
  // no password.
  try {
    return LoadPassWordRecord(fileName).PassLength >= 1;
  } catch (const EFOpenError &) {
    return false;
  }
}

// Runs a step of the showing that writes Settei.ini. A write the system refuses (a full disk, a
// read-only file) is shown as any error is, and the showing goes on: the dialog must still show
// the stored settings, which OK writes back.
void ShowRefusedWriteAndGoOn(TObject *sender, const std::function<void()> &step) {
  try {
    step();
  } catch (const EIniFileException &) {
    // HandleException reports the error through the application's usual handler. Only
    // EIniFileException is caught here, so any other error still ends the showing.
    Application->HandleException(sender);
  }
}

template <class T>
T *Place(T *control, TWinControl *parent, int left, int top, int width, int height) {
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

TBitBtn *MakeButton(TWinControl *parent, const char *caption, int left, int top, int width,
                    int height, const TFont &font) {
  auto *button = Place(new TBitBtn(parent), parent, left, top, width, height);
  button->SetCaption(Text(caption));
  button->SetFont(font);
  return button;
}

TCheckBox *MakeCheckBox(TWinControl *parent, const char *caption, int left, int top, int width,
                        int height) {
  auto *box = Place(new TCheckBox(parent), parent, left, top, width, height);
  box->SetCaption(Text(caption));
  box->SetFont(DialogFont(16, kBold, clBlack));
  return box;
}

TLabel *MakeLabel(TWinControl *parent, const AnsiString &caption, int left, int top,
                  const TFont &font) {
  auto *label = Place(new TLabel(parent), parent, left, top, 0, 0);
  label->SetFont(font);
  label->SetCaption(caption);
  return label;
}

TLabel *MakeScaleLabel(TWinControl *parent, const char *caption, int left) {
  // Every scale label sits on one row at top 272, just under the track bars at 240; only the left
  // position differs per tick.
  return MakeLabel(parent, Text(caption), left, 272, DialogFont(12, {}, clGreen));
}

TTrackBar *MakeTrackBar(TWinControl *parent, int left, int min, int max, int position,
                        int frequency) {
  // A LineSize of 10 makes an arrow key move the thumb by 10. The frequency spaces the ticks:
  // every 10 on the 20–120 bar and every 1 on the 1–20 bar.
  auto *bar = Place(new TTrackBar(parent), parent, left, 240, 209, 25);
  bar->SetRange(min, max);
  bar->SetPosition(position);
  bar->SetLineSize(10);
  bar->SetFrequency(frequency);
  return bar;
}

std::unique_ptr<TJPEGImage> BannerPicture() {
  // The JPEG is decoded while the resource stream is alive. The stream is released on return, and
  // the picture no longer depends on it.
  TResourceStream stream("SetteiForm/ImgRogo.jpg");
  auto picture = std::make_unique<TJPEGImage>();
  picture->LoadFromStream(stream);
  return picture;
}

void ForceDataFolder(const AnsiString &folder) {
  if (!DirectoryExists(folder))
    ForceDirectories(folder);
}

// Runs `action` when the scope is left, also by an exception.
template <class Action> class ScopeExit {
public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  // The action runs from the destructor. Copying is deleted so that the action runs exactly once.
  ~ScopeExit() { action_(); }
  ScopeExit(const ScopeExit &) = delete;
  ScopeExit &operator=(const ScopeExit &) = delete;

private:
  Action action_;
};

bool IsMusicExtension(const AnsiString &extension) {
  // The comparison is exact and case-sensitive, so ".MP3" or ".Mid" does not count as music.
  return extension == ".mid" || extension == ".mp3";
}

} // namespace

AnsiString ShortenPathText(const AnsiString &path) {
  // Shortening counts UTF-16 units, so a double-byte code-page character is never cut in half.
  // Example: a 40-unit path keeps units 0–2, then "..", then units 15–39, 30 units in all. A path
  // of exactly 30 units comes back unchanged.
  WideString wide = AnsiToWide(path);
  if (wide.size() <= 30)
    return WideToAnsi(wide);
  return WideToAnsi(wide.substr(0, 3) + u".." + wide.substr(wide.size() - 25));
}

// ---------------------------------------------------------------------------------------------
// The form and its controls

TSayloomLumivaneSaverSetteiForm::TSayloomLumivaneSaverSetteiForm(TComponent *AOwner)
    : TForm(AOwner) {
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu | biMinimize);
  SetCaption(Text("ルミナーレの設定"));
  SetColor(clBtnFace);
  // The dialog is centred when a screen is known. std::max keeps the corner on screen when the
  // screen is smaller than the dialog: a 400-pixel-wide screen gives (400 − 485) / 2 = −42, which
  // is clamped to 0.
  int left = Screen ? std::max(0, (Screen->Width() - kClientWidth) / 2) : 0;
  int top = Screen ? std::max(0, (Screen->Height() - kClientHeight) / 2) : 0;
  SetBounds(left, top, kClientWidth, kClientHeight);
  CreateControls();
  // Handlers are bound after CreateControls because every control they attach to must already
  // exist.
  BindHandlers();
}

void TSayloomLumivaneSaverSetteiForm::CreateControls() {
  const TFont buttonFont = DialogFont(12, kBold, clGreen);
  BtnAddWord = MakeButton(this, "言葉の追加", 24, 56, 81, 33, buttonFont);
  CheckBoxOnlyAddWord = MakeCheckBox(this, "追加した言葉だけ表示する", 120, 64, 217, 25);
  BtnFont = MakeButton(this, "書体の変更", 136, 8, 81, 33, buttonFont);
  LblFont =
      MakeLabel(this, DefaultFontName(), 224, 16, DialogFont(16, kBold, clWindowText, "ＭＳ 明朝"));
  CreateMusicControls();
  CreateTimeControls();
  FontDialog1 = new TFontDialog(this);
  *FontDialog1->Font() = DialogFont(12);
  BtnOK = MakeButton(this, "OK", 304, 344, 81, 33, DialogFont(24, kBold, clGreen));
  BtnCancel = MakeButton(this, "キャンセル", 400, 344, 81, 33, DialogFont(16, kBold, kRed));
  ImgRogo = Place(new TImage(this), this, 8, 333, 274, 35);
  ImgRogo->SetStretch(true);
  ImgRogo->SetPicture(BannerPicture());
  CreatePassWordControls();
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetFilter(Text("mp3ファイル; midiファイル|*.mp3; *.mid"));
  OpenDialog1->SetTitle(Text("BGMの指定"));
  // The searching notice stays hidden except while ChooseMusicFolda runs a folder search.
  LblKensakuchu =
      MakeLabel(this, Text("フォルダ内検索中．．．"), 280, 192, DialogFont(16, kBold, kTeal));
  LblKensakuchu->SetColor(kRed);
  LblKensakuchu->Hide();
  BtnHelp = MakeButton(this, "使い方を見る", 24, 8, 81, 33, buttonFont);
}

void TSayloomLumivaneSaverSetteiForm::CreateMusicControls() {
  const TFont buttonFont = DialogFont(12, kBold, clGreen);
  CheckBoxBGM = MakeCheckBox(this, "BGMを使う", 24, 96, 113, 25);
  RadioGroupBGM = Place(new TRadioGroup(this), this, 56, 128, 241, 57);
  RadioGroupBGM->SetFont(DialogFont(12));
  RadioGroupBGM->SetCaption("BGM");
  RadioGroupBGM->SetItems({Text("曲を指定する"), Text("指定したフォルダ内の曲をランダムに流す")});
  // The music group and both choose buttons start disabled. CheckBoxBGMClick and LoadSettings
  // enable them when music is on.
  RadioGroupBGM->SetEnabled(false);
  BtnMusicName = MakeButton(this, "曲の指定", 312, 112, 65, 25, buttonFont);
  BtnMusicName->SetEnabled(false);
  LblMusicName = MakeLabel(this, "", 312, 144, DialogFont(12));
  BtnMusicFolda = MakeButton(this, "フォルダの指定", 312, 160, 97, 25, buttonFont);
  BtnMusicFolda->SetEnabled(false);
  LblMusicFolda = MakeLabel(this, "", 312, 192, DialogFont(12));
}

void TSayloomLumivaneSaverSetteiForm::CreateTimeControls() {
  const TFont headingFont = DialogFont(16, kBold, clBlack);
  Label1 = MakeLabel(this, Text("蛍が舞っている時間"), 24, 216, headingFont);
  TrackBarSeikaiStartTime = MakeTrackBar(this, 24, 20, 120, DefaultSeikaiStartTime, 10);
  Label2 = MakeScaleLabel(this, "20", 32);
  Label3 = MakeScaleLabel(this, "40", 65);
  Label4 = MakeScaleLabel(this, "60", 104);
  Label5 = MakeScaleLabel(this, "80", 143);
  Label6 = MakeScaleLabel(this, "100", 178);
  Label7 = MakeScaleLabel(this, "120秒", 208);
  Label8 = MakeLabel(this, Text("正解を表示している時間"), 256, 216, headingFont);
  TrackBarSeikaiHyojiTime = MakeTrackBar(this, 256, 1, 20, DefaultSeikaiHyojiTime, 1);
  Label9 = MakeScaleLabel(this, "1", 264);
  Label10 = MakeScaleLabel(this, "5", 304);
  Label11 = MakeScaleLabel(this, "10", 352);
  Label12 = MakeScaleLabel(this, "15", 400);
  Label13 = MakeScaleLabel(this, "20秒", 448);
}

void TSayloomLumivaneSaverSetteiForm::CreatePassWordControls() {
  CheckBoxPassWord = MakeCheckBox(this, "パスワードで終了する", 16, 296, 177, 25);
  LblURL = MakeLabel(this, MakerPageAddress, 8, 374, DialogFont(15, {fsBold, fsItalic}, clGreen));
  LblPassWord = MakeLabel(this, Text("パスワード"), 196, 297, DialogFont(13, kBold, kRed));
  LblPassWord->Hide();
  EditPassWord = Place(new TEdit(this), this, 296, 295, 121, 23);
  EditPassWord->SetFont(DialogFont(15));
  // Typed characters show as '*', the same character SetPassWordPlaceholder fills in, so a stored
  // password shows only its length.
  EditPassWord->SetPasswordChar('*');
  EditPassWord->Hide();
  BtnPassWord = MakeButton(this, "登録", 420, 295, 57, 25, DialogFont(16, kBold, clGreen));
  // The register button stays disabled and hidden until the password box is shown and holds a text
  // IsValidPassWord accepts.
  BtnPassWord->SetEnabled(false);
  BtnPassWord->Hide();
}

void TSayloomLumivaneSaverSetteiForm::BindHandlers() {
  // Each event forwards to the member of the same name. FormMouseMove and LblURLMouseMove together
  // give the link its hover look.
  OnShow = [this](TObject *sender) { FormShow(sender); };
  OnMouseMove = [this](TObject *sender, TShiftState shift, int x, int y) {
    FormMouseMove(sender, shift, x, y);
  };
  BtnAddWord->OnClick = [this](TObject *sender) { BtnAddWordClick(sender); };
  BtnFont->OnClick = [this](TObject *sender) { BtnFontClick(sender); };
  CheckBoxBGM->OnClick = [this](TObject *sender) { CheckBoxBGMClick(sender); };
  RadioGroupBGM->OnClick = [this](TObject *sender) { RadioGroupBGMClick(sender); };
  BtnMusicName->OnClick = [this](TObject *sender) { BtnMusicNameClick(sender); };
  BtnMusicFolda->OnClick = [this](TObject *sender) { BtnMusicFoldaClick(sender); };
  BtnOK->OnClick = [this](TObject *sender) { BtnOKClick(sender); };
  BtnCancel->OnClick = [this](TObject *sender) { BtnCancelClick(sender); };
  CheckBoxPassWord->OnClick = [this](TObject *sender) { CheckBoxPassWordClick(sender); };
  LblURL->OnClick = [this](TObject *sender) { LblURLClick(sender); };
  LblURL->OnMouseMove = [this](TObject *sender, TShiftState shift, int x, int y) {
    LblURLMouseMove(sender, shift, x, y);
  };
  EditPassWord->OnChange = [this](TObject *sender) { EditPassWordChange(sender); };
  BtnPassWord->OnClick = [this](TObject *sender) { BtnPassWordClick(sender); };
  BtnHelp->OnClick = [this](TObject *sender) { BtnHelpClick(sender); };
}

AnsiString TSayloomLumivaneSaverSetteiForm::SetteiFile() const {
  return DataFolder + PathDelim + SetteiFileName;
}

// ---------------------------------------------------------------------------------------------
// Showing, font, link, OK, Cancel, Help

void TSayloomLumivaneSaverSetteiForm::FormShow(TObject *) {
  // The folders are resolved at every showing, before any path built from DataFolder is used.
  ProgramFolder = win32::ProgramFolder();
  DataFolder = ::DataFolder();
  LblPassWord->SetCaption(Text("パスワード\r(半角英数文字)"));
  FontDialog1->SetOptions(0);
  // Settings are loaded only when both the settings file and the font-style file exist; otherwise
  // the controls keep their construction defaults. The stored password is read in either case.
  if (FileExists(SetteiFile()) && FileExists(DataFolder + PathDelim + FontFileName))
    LoadSettings();
  LoadStoredPassWord();
}

void TSayloomLumivaneSaverSetteiForm::LoadSettings() {
  TIniFile ini(SetteiFile());
  // A stored face that is not among the installed fonts falls back to the default face, so the
  // label never names a face the system lacks.
  AnsiString face = ini.ReadString(SetteiFontName.Section, SetteiFontName.Ident, DefaultFontName());
  const std::vector<AnsiString> &installed = Screen->Fonts();
  if (std::find(installed.begin(), installed.end(), face) == installed.end())
    face = DefaultFontName();
  // The label's font is copied, changed and set back, so the size and colour given in
  // CreateControls are kept.
  TFont font = LblFont->Font();
  LblFont->SetCaption(face);
  font.SetName(face);
  font.SetCharset(static_cast<TFontCharset>(
      ini.ReadInteger(SetteiFontCharset.Section, "CharSet", DefaultFontCharset)));
  font.SetStyle(TFontStyles::FromByte(ReadFontStyleByte(DataFolder + PathDelim + FontFileName)));
  LblFont->SetFont(font);

  CheckBoxOnlyAddWord->SetChecked(
      ini.ReadBool(SetteiAddWordOnly.Section, SetteiAddWordOnly.Ident, false));
  AnsiString addedWords = DataFolder + PathDelim + AddedWordFileName();
  // The only-added mode needs at least AddedWordMinLines lines in the added-proverbs file. Without
  // them the box is cleared and disabled, and false is written to the settings file at once.
  if (!FileExists(addedWords) || AddedWordLineCount(addedWords) < AddedWordMinLines) {
    CheckBoxOnlyAddWord->SetChecked(false);
    CheckBoxOnlyAddWord->SetEnabled(false);
    ShowRefusedWriteAndGoOn(
        this, [&] { ini.WriteBool(SetteiAddWordOnly.Section, SetteiAddWordOnly.Ident, false); });
  }

  LblMusicName->SetCaption(
      ShortenPathText(ini.ReadString(SetteiBGMMusicName.Section, SetteiBGMMusicName.Ident, "")));
  LblMusicFolda->SetCaption(
      ShortenPathText(ini.ReadString(SetteiBGMMusicFolda.Section, SetteiBGMMusicFolda.Ident, "")));
  CheckBoxBGM->SetChecked(ini.ReadBool(SetteiBGMMusic.Section, SetteiBGMMusic.Ident, false));
  if (CheckBoxBGM->Checked()) {
    RadioGroupBGM->SetEnabled(true);
    // Selecting the item opens a chooser when no music is stored, and stores the choice.
    if (ini.ReadBool(SetteiBGMRandom.Section, SetteiBGMRandom.Ident, false)) {
      // Selecting an item may open a chooser that writes the settings file. The wrapper lets a
      // refused write be reported without stopping the loading; the buttons are then set
      // explicitly for the stored mode.
      ShowRefusedWriteAndGoOn(this, [this] { RadioGroupBGM->SetItemIndex(1); });
      BtnMusicFolda->SetEnabled(true);
      LblMusicName->SetEnabled(false);
      LblMusicFolda->SetEnabled(true);
    } else {
      ShowRefusedWriteAndGoOn(this, [this] { RadioGroupBGM->SetItemIndex(0); });
      BtnMusicName->SetEnabled(true);
      LblMusicName->SetEnabled(true);
      LblMusicFolda->SetEnabled(false);
    }
  } else {
    RadioGroupBGM->SetEnabled(false);
    SetMusicControls(false, false);
  }

  TrackBarSeikaiStartTime->SetPosition(ini.ReadInteger(
      SetteiSeikaiStartTime.Section, SetteiSeikaiStartTime.Ident, DefaultSeikaiStartTime));
  TrackBarSeikaiHyojiTime->SetPosition(ini.ReadInteger(
      SetteiSeikaiHyojiTime.Section, SetteiSeikaiHyojiTime.Ident, DefaultSeikaiHyojiTime));

  CheckBoxPassWord->SetChecked(
      ini.ReadBool(SetteiPassWordUse.Section, SetteiPassWordUse.Ident, false));
  // The register button is disabled so that the placeholder LoadStoredPassWord puts in the box
  // cannot be registered before the user types.
  bool passWordShown = CheckBoxPassWord->Checked();
  LblPassWord->SetVisible(passWordShown);
  EditPassWord->SetVisible(passWordShown);
  BtnPassWord->SetVisible(passWordShown);
  if (passWordShown)
    BtnPassWord->SetEnabled(false);
}

void TSayloomLumivaneSaverSetteiForm::LoadStoredPassWord() {
  AnsiString fileName = DataFolder + PathDelim + PassWordFileName;
  // Without record.dat the password controls are left as LoadSettings set them.
  if (!FileExists(fileName))
    return;
  TStoredPassWord stored = LoadPassWordRecord(fileName);
  // An unusable record turns the password option off and hides its controls, so OK will write the
  // use flag as false.
  if (stored.PassLength < 1) {
    CheckBoxPassWord->SetChecked(false);
    LblPassWord->Hide();
    EditPassWord->Hide();
    BtnPassWord->Hide();
    return;
  }
  // The box shows one star per stored character: the password's length, not its text.
  SetPassWordPlaceholder(stored.PassLength);
}

void TSayloomLumivaneSaverSetteiForm::BtnFontClick(TObject *) {
  if (!FontDialog1->Execute())
    return;
  // Only the chosen charset, name and style are taken; the label's size and colour stay as they
  // were.
  const TFont &chosen = *FontDialog1->Font();
  TFont font = LblFont->Font();
  font.SetCharset(chosen.Charset());
  LblFont->SetCaption(chosen.Name());
  font.SetName(chosen.Name());
  font.SetStyle(chosen.Style());
  LblFont->SetFont(font);
}

void TSayloomLumivaneSaverSetteiForm::LblURLMouseMove(TObject *, TShiftState, int, int) {
  TFont font = LblURL->Font();
  // On hover the link turns purple and underlined, with a hand cursor. FormMouseMove restores the
  // green look when the pointer returns to the form.
  font.SetColor(clPurple);
  font.SetStyle({fsBold, fsItalic, fsUnderline});
  LblURL->SetFont(font);
  LblURL->SetCursor(crHandPoint);
}

void TSayloomLumivaneSaverSetteiForm::FormMouseMove(TObject *, TShiftState, int, int) {
  TFont font = LblURL->Font();
  font.SetColor(clGreen);
  font.SetStyle({fsBold, fsItalic});
  LblURL->SetFont(font);
}

void TSayloomLumivaneSaverSetteiForm::LblURLClick(TObject *) {
  // The "open" verb hands the caption, a web address, to the shell, which opens it in the default
  // browser.
  ShellExecuteA(Handle(), "open", LblURL->Caption().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TSayloomLumivaneSaverSetteiForm::BtnOKClick(TObject *) {
  // The data folder is made first so that the font-style file and the settings file can be written
  // in a fresh profile.
  ForceDataFolder(DataFolder);
  const TFont &font = LblFont->Font();
  WriteFontStyleByte(DataFolder + PathDelim + FontFileName, font.Style().ToByte());
  TIniFile ini(SetteiFile());
  ini.WriteString(SetteiFontName.Section, SetteiFontName.Ident, font.Name());
  ini.WriteInteger(SetteiFontCharset.Section, SetteiFontCharset.Ident, font.Charset());
  ini.WriteBool(SetteiAddWordOnly.Section, SetteiAddWordOnly.Ident, CheckBoxOnlyAddWord->Checked());
  ini.WriteBool(SetteiBGMMusic.Section, SetteiBGMMusic.Ident, CheckBoxBGM->Checked());
  // Random play is stored as ItemIndex 1; any other index stores false.
  ini.WriteBool(SetteiBGMRandom.Section, SetteiBGMRandom.Ident, RadioGroupBGM->ItemIndex() == 1);
  ini.WriteInteger(SetteiSeikaiStartTime.Section, SetteiSeikaiStartTime.Ident,
                   TrackBarSeikaiStartTime->Position());
  ini.WriteInteger(SetteiSeikaiHyojiTime.Section, SetteiSeikaiHyojiTime.Ident,
                   TrackBarSeikaiHyojiTime->Position());
  // The use flag stays on only when record.dat holds a readable password. Otherwise the box is
  // cleared before writing, so the stored flag never asks for a password that cannot be checked.
  if (CheckBoxPassWord->Checked() && !HoldsPassWord(DataFolder + PathDelim + PassWordFileName))
    CheckBoxPassWord->SetChecked(false);
  ini.WriteBool(SetteiPassWordUse.Section, SetteiPassWordUse.Ident, CheckBoxPassWord->Checked());
  Close();
}

// Cancel closes without writing. Choices that were written at once stay written.
void TSayloomLumivaneSaverSetteiForm::BtnCancelClick(TObject *) { Close(); }

void TSayloomLumivaneSaverSetteiForm::BtnHelpClick(TObject *) {
  AnsiString readMe = ProgramFolder + "SayloomLumivaneSaverData" + PathDelim + "ReadMe.txt";
  // A null verb runs the shell's default action for the ReadMe file.
  ShellExecuteA(Handle(), nullptr, readMe.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// ---------------------------------------------------------------------------------------------
// Music

void TSayloomLumivaneSaverSetteiForm::SetMusicControls(bool nameEnabled, bool foldaEnabled) {
  BtnMusicName->SetEnabled(nameEnabled);
  LblMusicName->SetEnabled(nameEnabled);
  BtnMusicFolda->SetEnabled(foldaEnabled);
  LblMusicFolda->SetEnabled(foldaEnabled);
}

void TSayloomLumivaneSaverSetteiForm::CheckBoxBGMClick(TObject *) {
  // Unchecking disables every music control. Checking enables the group and then only the button
  // that matches the selected item; with neither item selected, both buttons stay disabled.
  if (!CheckBoxBGM->Checked()) {
    RadioGroupBGM->SetEnabled(false);
    SetMusicControls(false, false);
    return;
  }
  RadioGroupBGM->SetEnabled(true);
  if (RadioGroupBGM->ItemIndex() == 0)
    SetMusicControls(true, false);
  else if (RadioGroupBGM->ItemIndex() == 1)
    SetMusicControls(false, true);
}

void TSayloomLumivaneSaverSetteiForm::RadioGroupBGMClick(TObject *) {
  // Selecting an item opens its chooser only when nothing is stored yet. If the chooser is
  // cancelled, the label stays empty while the item stays selected.
  if (RadioGroupBGM->ItemIndex() == 0) {
    if (LblMusicName->Caption().empty())
      ChooseMusicFile();
    SetMusicControls(true, false);
  } else if (RadioGroupBGM->ItemIndex() == 1) {
    if (LblMusicFolda->Caption().empty())
      ChooseMusicFolda();
    SetMusicControls(false, true);
  }
}

void TSayloomLumivaneSaverSetteiForm::BtnMusicNameClick(TObject *) { ChooseMusicFile(); }

void TSayloomLumivaneSaverSetteiForm::BtnMusicFoldaClick(TObject *) { ChooseMusicFolda(); }

void TSayloomLumivaneSaverSetteiForm::ChooseMusicFile() {
  if (!OpenDialog1->Execute())
    return;
  AnsiString fileName = OpenDialog1->FileName();
  // The label shows the shortened path, while the settings file gets the full path.
  LblMusicName->SetCaption(ShortenPathText(fileName));
  ForceDataFolder(DataFolder);
  TIniFile(SetteiFile())
      .WriteString(SetteiBGMMusicName.Section, SetteiBGMMusicName.Ident, fileName);
}

void TSayloomLumivaneSaverSetteiForm::ChooseMusicFolda() {
  LblKensakuchu->Show();
  // The notice is hidden on every way out, including a cancelled folder dialog.
  ScopeExit hideSearching([this] { LblKensakuchu->Hide(); });
  AnsiString folder;
  if (!SelectDirectory(
          Text("midiファイル・mp3ファイルが存在するフォルダかドライブを選んでください。"), u"",
          folder, SelectDirOpt(sdNewUI), this))
    return;
  MusicFileList = std::make_unique<TStringList>();
  // The list and the visited set live for this search only. freeList empties both even when the
  // search throws, so a later search starts with no visited folders.
  ScopeExit freeList([this] {
    MusicFileList.reset();
    SearchedMusicFolders.clear();
  });
  // Handling pending messages lets the notice and the closed folder dialog repaint before the
  // search blocks the thread.
  Application->ProcessMessages();
  CollectMusicFiles(folder);
  // Only whether anything was found matters here. The folder path is stored, not the list.
  if (MusicFileList->Count() == 0) {
    ShowMessage(
        Text("選択したフォルダには音楽ファイルがありません。\r他のフォルダを選んでください。"));
    return;
  }
  LblMusicFolda->SetCaption(ShortenPathText(folder));
  ForceDataFolder(DataFolder);
  TIniFile(SetteiFile())
      .WriteString(SetteiBGMMusicFolda.Section, SetteiBGMMusicFolda.Ident, folder);
}

void TSayloomLumivaneSaverSetteiForm::CollectMusicFiles(const AnsiString &folder) {
  // The trailing delimiter lets names be appended directly.
  AnsiString path = IncludeTrailingPathDelimiter(folder);
  // Links to folders are followed, each folder entered once, so a link back into the tree cannot
  // make the search go round for ever.
  win32::FileIdentity identity;
  if (!win32::IdentifyFile(path.c_str(), identity) || !SearchedMusicFolders.insert(identity).second)
    return;
  TSearchRec found;
  // A nonzero result means nothing matched or the folder could not be listed. No close is needed
  // then, which is why closeSearch is set up only after a successful FindFirst.
  if (FindFirst(path + "*.*", faAnyFile, found) != 0)
    return;
  ScopeExit closeSearch([&found] { FindClose(found); });
  do {
    if (found.Attr & faDirectory) {
      if (found.Name != "." && found.Name != "..")
        CollectMusicFiles(path + found.Name);
      continue;
    }
    if (IsMusicExtension(ExtractFileExt(found.Name))) {
      MusicFileList->Add(path + found.Name);
      // Returning at the first music file ends this folder's listing: entries listed after it,
      // subfolders included, are not visited. closeSearch still closes the search.
      return;
    }
  } while (FindNext(found) == 0);
}

// ---------------------------------------------------------------------------------------------
// Exit password

void TSayloomLumivaneSaverSetteiForm::SetPassWordPlaceholder(int length) {
  EditPassWord->SetText("");
  // Starting from empty, one star is appended per character: a length of 5 gives "*****", and a
  // length of 0 leaves the box empty. Because IsValidPassWord refuses '*', the stars never enable
  // the register button.
  for (int i = 0; i < length; ++i)
    EditPassWord->SetText(EditPassWord->Text() + "*");
}

void TSayloomLumivaneSaverSetteiForm::CheckBoxPassWordClick(TObject *) {
  // Unchecking only hides the controls; record.dat is kept, and OK stores the use flag as off.
  if (!CheckBoxPassWord->Checked()) {
    LblPassWord->Hide();
    EditPassWord->Hide();
    BtnPassWord->SetEnabled(false);
    BtnPassWord->Hide();
    return;
  }
  LblPassWord->Show();
  EditPassWord->Show();
  BtnPassWord->Show();
  EditPassWord->SetFocus();
  // Any text already in the box, typed or placeholder, is replaced by the same number of stars. A
  // typed but unregistered text must therefore be typed again before it can be registered.
  if (!EditPassWord->Text().empty())
    SetPassWordPlaceholder(static_cast<int>(EditPassWord->Text().size()));
}

void TSayloomLumivaneSaverSetteiForm::EditPassWordChange(TObject *) {
  // The button is enabled only for text IsValidPassWord accepts, the same test SavePassWordRecord
  // applies before raising EConvertError.
  BtnPassWord->SetEnabled(IsValidPassWord(EditPassWord->Text()));
}

void TSayloomLumivaneSaverSetteiForm::BtnPassWordClick(TObject *) {
  AnsiString passWord = EditPassWord->Text();
  // The password is written at once. If saving raises, the box keeps the typed text and the button
  // stays enabled.
  SavePassWordRecord(passWord);
  SetPassWordPlaceholder(static_cast<int>(passWord.size()));
  BtnPassWord->SetEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// Added proverbs

void TSayloomLumivaneSaverSetteiForm::SetAddWordLocked(bool locked, bool onlyAddWordEnabled) {
  // While locked, the add button, OK, Cancel and the window's Close command are off, so the dialog
  // cannot be closed while RunEditor keeps its messages flowing.
  BtnAddWord->SetEnabled(!locked);
  CheckBoxOnlyAddWord->SetEnabled(onlyAddWordEnabled);
  EnableMenuItem(GetSystemMenu(Handle(), FALSE), SC_CLOSE,
                 MF_BYCOMMAND | (locked ? MF_GRAYED : MF_ENABLED));
  // Redraws the window's menu bar so the changed Close command state shows.
  DrawMenuBar(Handle());
  BtnOK->SetEnabled(!locked);
  BtnCancel->SetEnabled(!locked);
}

void TSayloomLumivaneSaverSetteiForm::ResetOnlyAddWord() {
  CheckBoxOnlyAddWord->SetChecked(false);
  CheckBoxOnlyAddWord->SetEnabled(false);
  ForceDataFolder(DataFolder);
  // The reset is written at once, not at OK.
  TIniFile(SetteiFile()).WriteBool(SetteiAddWordOnly.Section, SetteiAddWordOnly.Ident, false);
}

bool TSayloomLumivaneSaverSetteiForm::RunEditor(const AnsiString &fileName) {
  char found[MAX_PATH + 1] = {};
  AnsiString editor;
  // FindExecutableA returns a value above 32 on success, with the associated program's path in
  // found. Otherwise the editor falls back to notepad in the Windows folder.
  if (reinterpret_cast<std::intptr_t>(FindExecutableA(fileName.c_str(), nullptr, found)) > 32)
    editor = found;
  else
    editor = win32::WindowsFolder() + PathDelim + "notepad.exe";
  // Both paths are quoted so that spaces in them do not split the command line.
  AnsiString commandLine = "\"" + editor + "\" \"" + fileName + "\"";
  STARTUPINFOA startupInfo;
  GetStartupInfoA(&startupInfo);
  PROCESS_INFORMATION process;
  // CreateProcessA may modify its command-line buffer, so a writable one is passed.
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr, &startupInfo, &process))
    return false;
  // Waits in 50 ms slices, handling the dialog's messages between them, until the editor exits.
  // The result is true whatever the editor's exit code.
  while (WaitForSingleObject(process.hProcess, kEditorPollMs) == WAIT_TIMEOUT)
    Application->ProcessMessages();
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

void TSayloomLumivaneSaverSetteiForm::BtnAddWordClick(TObject *) {
  const AnsiString cannotOpen = Text("ファイル(追加問題.txt)を開けません。");
  AnsiString fileName = DataFolder + PathDelim + AddedWordFileName();
  if (!FileExists(fileName)) {
    ShowMessage(cannotOpen);
    return;
  }
  // The current enabled state is remembered so it can be restored if the editor cannot start.
  bool onlyAddWordEnabled = CheckBoxOnlyAddWord->Enabled();
  SetAddWordLocked(true, false);
  if (!RunEditor(fileName)) {
    ShowMessage(cannotOpen);
    SetAddWordLocked(false, onlyAddWordEnabled);
    return;
  }
  // Whatever happens to the file, the dialog must not stay locked.
  ScopeExit unlock([this] { SetAddWordLocked(false, CheckBoxOnlyAddWord->Enabled()); });
  int lines = 0;
  try {
    lines = AddedWordLineCount(fileName);
  } catch (const EStreamError &) {
    lines = 0;
  }
  // Enough lines enables the box but leaves its check as it was; too few clears it, disables it
  // and writes false. The unlock then reads the resulting enabled state.
  if (lines >= AddedWordMinLines)
    CheckBoxOnlyAddWord->SetEnabled(true);
  else
    ResetOnlyAddWord();
}
