/*
 * Builds the full-screen saver and runs it from creation to destruction. The constructor creates
 * the device, application-events and media components and routes each event to its member handler.
 * FormCreate runs BuildSaver, which switches to full screen, sets up the two text writers and any
 * stored font, then reads the proverbs, textures, settings and exit password before starting the
 * first turn. Mouse and key handlers end the saver through Close, which FormClose refuses while an
 * exit password is active and not yet matched. FormDestroy ends the timer period, frees the
 * textures and writers, then stops the music.
 */
#include "saver/saver_form.h"

#include "platform/vcl/graphics.h"
#include "platform/vcl/ini_files.h"
#include "platform/vcl/jpeg.h"
#include "platform/vcl/system.h"
#include "platform/win32/user32.h"
#include "platform/win32/winmm.h"
#include "saver/added_proverbs.h"
#include "saver/proverb_table.h"
#include "settings/pass_word_record.h"
#include "settings/user_data_files.h"

#include <optional>

TSayloomLumivaneSaverForm *SayloomLumivaneSaverForm = nullptr;

namespace {

// The mode asked of the device; the layout uses ScreenW and ScreenH, which are read back from the
// screen after the switch.
constexpr UINT ScreenModeWidth = 800;
constexpr UINT ScreenModeHeight = 600;
constexpr int FormClientWidth = 784;
constexpr int FormClientHeight = 533;
constexpr int GlyphCacheSize = 16;
constexpr int AnswerFontPoints = 36;
constexpr D3DCOLOR ColorKeyWhite = 0xFFFFFFFF;
constexpr std::int32_t MillisecondsPerSecond = 1000;
// On each axis the mouse may move up to 10 pixels either way from its first seen point before the
// saver closes.
constexpr int MouseSlack = 10;

// The form's own font: bold "ＭＳ 明朝", 32 pixels high, Shift-JIS.
TFont SaverFormFont() {
  TFont font;
  font.SetName(win32::Utf8ToCp932("ＭＳ 明朝"));
  font.SetHeight(-32);
  font.SetStyle({fsBold});
  font.SetCharset(SHIFTJIS_CHARSET);
  return font;
}

// Seconds from the settings in milliseconds; a product too large for 32 bits wraps.
std::int32_t SecondsToMs(std::int32_t seconds) {
  // Multiplying as unsigned keeps the wrap defined: 5 s gives 5000, -1 s gives -1000, and
  // 3,000,000 s gives -1,294,967,296; TimeHasPassed treats any length of 0 or less as due at once.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(seconds) *
                                   static_cast<std::uint32_t>(MillisecondsPerSecond));
}

AnsiString InDataFolder(const AnsiString &folder, const AnsiString &fileName) {
  return folder + "/" + fileName;
}

AnsiString MusicSetUpTitle() { return win32::Utf8ToCp932("ＢＧＭ設定中．．．"); }

} // namespace

// Each event is bound through a lambda to its member handler; the idle event is the one that
// drives the frames.
TSayloomLumivaneSaverForm::TSayloomLumivaneSaverForm(TComponent *AOwner) : TForm(AOwner) {
  SetCaption("SayloomLumivaneSaverForm");
  SetClientWidth(FormClientWidth);
  SetClientHeight(FormClientHeight);
  SetColor(clBtnFace);
  ZQ = new TZQVexel(this);
  ZQ->SetDebugOption({zqoHaltOnError, zqoDebugMessage});
  ApplicationEvents1 = new TApplicationEvents(this);
  MediaPlayer1 = new TMediaPlayer(this);
  ApplicationEvents1->OnIdle = [this](TObject *Sender, bool &Done) {
    ApplicationEvents1Idle(Sender, Done);
  };
  OnCreate = [this](TObject *Sender) { FormCreate(Sender); };
  OnDestroy = [this](TObject *Sender) { FormDestroy(Sender); };
  OnClose = [this](TObject *Sender, TCloseAction &Action) { FormClose(Sender, Action); };
  OnMouseMove = [this](TObject *Sender, TShiftState Shift, int X, int Y) {
    FormMouseMove(Sender, Shift, X, Y);
  };
  OnKeyPress = [this](TObject *Sender, char &Key) { FormKeyPress(Sender, Key); };
  OnKeyDown = [this](TObject *Sender, WORD &Key, TShiftState Shift) {
    FormKeyDown(Sender, Key, Shift);
  };
}

TSayloomLumivaneSaverForm::~TSayloomLumivaneSaverForm() = default;

std::unique_ptr<TZQTexture> TSayloomLumivaneSaverForm::NewTexture() {
  return std::make_unique<TZQTexture>(ZQ, AlphaTextureFormats, 0, D3DPOOL_MANAGED, 0, "");
}

void TSayloomLumivaneSaverForm::FormCreate(TObject *) {
  // A saver left half built would run its frames on missing textures: show what failed and end.
  try {
    BuildSaver();
  } catch (const std::exception &) {
    Application->HandleException(this);
    Halt(1);
  }
}

void TSayloomLumivaneSaverForm::BuildSaver() {
  // Presents without waiting for the vertical retrace.
  ZQ->ToFullScreenMode(ScreenModeWidth, ScreenModeHeight, D3DFMT_A8R8G8B8, {}, 0,
                       D3DPRESENT_INTERVAL_IMMEDIATE, D3DSWAPEFFECT_DISCARD, D3DMULTISAMPLE_NONE,
                       0);
  ScreenW = Screen->Width();
  ScreenH = Screen->Height();
  ShowCursor(FALSE);
  // The pair -1,-1 means no mouse position has been seen yet, so the first move only records its
  // point.
  MouseStartX = -1;
  MouseStartY = -1;
  Scene = std::make_unique<TPVScene>(ZQ, "");
  // The flag lets FormDestroy call timeEndPeriod only when this call was reached, which matters
  // when start-up fails earlier and Halt ends the program.
  timeBeginPeriod(1);
  TimerPeriodBegun = true;
  ProgramFolder = ExtractFilePath(Application->ExeName());
  DataFolder = ::DataFolder();

  const TFont formFont = SaverFormFont();
  CharWriter = std::make_unique<TPVTextWriter>(ZQ, D3DFMT_A8R8G8B8, GlyphCacheSize);
  CharWriter->SetFont(formFont);
  AnswerWriter = std::make_unique<TPVTextWriter>(ZQ, D3DFMT_A8R8G8B8, GlyphCacheSize);
  AnswerWriter->SetFont(formFont);
  // Only the answer writer gets the larger size, and ApplyStoredFont changes only charset, name
  // and style, so the size survives it.
  AnswerWriter->GetFont()->SetSize(AnswerFontPoints);
  ApplyStoredFont();

  // Order matters here: ReadSettings reads OnlyAdded only when AddedCount is above 0, so the
  // proverbs come first. It renders the music title into MusicTitleTex with CharWriter, so the
  // textures come first too. ReadExitPassWord needs the PassWordUse that ReadSettings sets.
  FillBuiltInProverbs(*this);
  ReadAddedProverbs(InDataFolder(DataFolder, AddedWordFileName()), *this);
  CreateTextures();
  ReadSettings();
  ReadExitPassWord();
  // Seeded before the first proverb is chosen, so the first turn already differs from run to run.
  Randomize();
  StartNextProverb();
  CreateEndTime = timeGetTime();
}

void TSayloomLumivaneSaverForm::ApplyStoredFont() {
  const AnsiString iniName = InDataFolder(DataFolder, SetteiFileName);
  const AnsiString fontName = InDataFolder(DataFolder, FontFileName);
  // Both the settings and the font-style file are needed; without either, the writers keep the
  // form's font.
  if (!FileExists(iniName) || !FileExists(fontName))
    return;
  TIniFile ini(iniName);
  const TFontStyles style = TFontStyles::FromByte(ReadFontStyleByte(fontName));
  const AnsiString face =
      ini.ReadString(SetteiFontName.Section, SetteiFontName.Ident, DefaultFontName());
  // The stored face is applied only when it is among the installed fonts; otherwise both writers
  // keep the form's font.
  for (const AnsiString &installed : Screen->Fonts()) {
    if (installed != face)
      continue;
    for (TPVTextWriter *writer : {CharWriter.get(), AnswerWriter.get()}) {
      writer->GetFont()->SetCharset(static_cast<TFontCharset>(
          ini.ReadInteger(SetteiFontCharset.Section, SetteiFontCharset.Ident, DefaultFontCharset)));
      writer->GetFont()->SetName(face);
      writer->GetFont()->SetStyle(style);
    }
    return;
  }
}

// The background is drawn over the whole screen with point filtering, so of a picture larger
// than the screen only one texel a screen pixel is ever seen: it is decoded at the smallest of the
// decoder's scales that still covers the screen, among those that fit the device's largest
// texture. A picture smaller than the screen at every scale that fits keeps the largest of those;
// one that fits at none is decoded whole, as always, and refused by the device.
TJPEGScale BackgroundScale(TJPEGImage &jpeg, const D3DCAPS9 &caps, std::int32_t screenWidth,
                           std::int32_t screenHeight) {
  // From the largest scale down: the first that fits, then each smaller one while it covers.
  std::optional<TJPEGScale> chosen;
  // Example with a 4096 texture limit on an 800x600 screen: for a 3200x2400 picture, full, half
  // and quarter each fit and cover, and eighth (400x300) stops the loop, so quarter is kept. For
  // an 8000x6000 picture, full is skipped and half, quarter and eighth each fit and cover, so
  // eighth is kept.
  for (TJPEGScale scale : {jsFullSize, jsHalf, jsQuarter, jsEighth}) {
    jpeg.SetScale(scale);
    const bool fits = static_cast<UINT>(jpeg.Width()) <= caps.MaxTextureWidth &&
                      static_cast<UINT>(jpeg.Height()) <= caps.MaxTextureHeight;
    const bool covers = jpeg.Width() >= screenWidth && jpeg.Height() >= screenHeight;
    if (!fits)
      continue;
    // A scale replaces the one already chosen only if it also covers, so the first scale that fits
    // is kept even when it does not cover.
    if (chosen && !covers)
      break;
    chosen = scale;
  }
  return chosen.value_or(jsFullSize);
}

void TSayloomLumivaneSaverForm::CreateTextures() {
  // Sized once for the longest reading; each turn uses only the first CharCount entries.
  Fireflies.resize(MaxCharCount);
  CharTex.resize(MaxCharCount);
  for (std::unique_ptr<TZQTexture> &texture : CharTex)
    texture = NewTexture();
  const AnsiString dataFiles = ProgramFolder + "SayloomLumivaneSaverData/";
  BodyTex = LoadFireflyPicture("Flickett.bmp", dataFiles + "sayloom.vla");
  GlowTex = LoadFireflyPicture("Hikari1.bmp", dataFiles + "sayloom.vla");
  BackgroundTex = NewTexture();
  {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(dataFiles + "Haikei.jpg");
    D3DCAPS9 caps{};
    ZQ->D3D->GetDeviceCaps(ZQ->Adapter, ZQ->DeviceType, &caps);
    // BackgroundScale leaves the decoder at the last scale it tried, so the chosen one is set
    // again before decoding.
    jpeg.SetScale(BackgroundScale(jpeg, caps, ScreenW, ScreenH));
    TBitmap bitmap;
    bitmap.Assign(jpeg);
    BackgroundTex->LoadFromBitmap(bitmap);
  }
  for (std::int32_t k = 0; k < AnswerLineCount; ++k) {
    AnswerTextTex[k] = NewTexture();
    AnswerBoxTex[k] = NewTexture();
  }
  MusicTitleTex = NewTexture();
}

std::unique_ptr<TZQTexture>
TSayloomLumivaneSaverForm::LoadFireflyPicture(const AnsiString &entry, const AnsiString &archive) {
  std::unique_ptr<TZQTexture> texture = NewTexture();
  texture->FillColor = 0;
  texture->LoadFromFile(entry, archive);
  // The key colour is set over the whole picture, from its top-left corner to its full width and
  // height.
  texture->SetColorKey(
      RECT{0, 0, static_cast<LONG>(texture->Width), static_cast<LONG>(texture->Height)},
      ColorKeyWhite);
  return texture;
}

void TSayloomLumivaneSaverForm::ReadSettings() {
  // Defaults are set before the file check, so they hold when there is no settings file.
  SeikaiStartTimeMs = SecondsToMs(DefaultSeikaiStartTime);
  SeikaiHyojiTimeMs = SecondsToMs(DefaultSeikaiHyojiTime);
  const AnsiString iniName = InDataFolder(DataFolder, SetteiFileName);
  if (!FileExists(iniName))
    return;
  TIniFile ini(iniName);
  // With no added proverbs OnlyAdded stays false, whatever the file says.
  if (AddedCount > 0)
    OnlyAdded = ini.ReadBool(SetteiAddWordOnly.Section, SetteiAddWordOnly.Ident, false);
  SeikaiStartTimeMs = SecondsToMs(ini.ReadInteger(
      SetteiSeikaiStartTime.Section, SetteiSeikaiStartTime.Ident, DefaultSeikaiStartTime));
  SeikaiHyojiTimeMs = SecondsToMs(ini.ReadInteger(
      SetteiSeikaiHyojiTime.Section, SetteiSeikaiHyojiTime.Ident, DefaultSeikaiHyojiTime));
  PassWordUse = ini.ReadBool(SetteiPassWordUse.Section, SetteiPassWordUse.Ident, false);
  MusicOn = ini.ReadBool(SetteiBGMMusic.Section, SetteiBGMMusic.Ident, false);
  MusicRandom = ini.ReadBool(SetteiBGMRandom.Section, SetteiBGMRandom.Ident, false);
  CurrentMusic = ini.ReadString(SetteiBGMMusicName.Section, SetteiBGMMusicName.Ident, "");
  MusicFolder = ini.ReadString(SetteiBGMMusicFolda.Section, SetteiBGMMusicFolda.Ident, "");
  if (MusicOn)
    RenderTextToTexture(MusicTitleTex.get(), nullptr, MusicSetUpTitle(), CharWriter.get());
}

void TSayloomLumivaneSaverForm::ReadExitPassWord() {
  const AnsiString recordName = InDataFolder(DataFolder, PassWordFileName);
  if (!FileExists(recordName)) {
    PassWordActive = false;
    return;
  }
  StoredPassWord = LoadPassWordRecord(recordName);
  // An exit password needs both the setting and a stored password at least one character long;
  // without the record file it is off.
  PassWordActive = PassWordUse && StoredPassWord.PassLength >= 1;
}

void TSayloomLumivaneSaverForm::FormDestroy(TObject *) {
  // Cleared after use, so a second destroy does not end the period again.
  if (TimerPeriodBegun)
    timeEndPeriod(1);
  TimerPeriodBegun = false;
  BackgroundTex.reset();
  CharWriter.reset();
  AnswerWriter.reset();
  for (std::unique_ptr<TZQTexture> &texture : CharTex)
    texture.reset();
  BodyTex.reset();
  GlowTex.reset();
  for (std::int32_t k = 0; k < AnswerLineCount; ++k) {
    AnswerTextTex[k].reset();
    AnswerBoxTex[k].reset();
  }
  MusicTitleTex.reset();
  Scene.reset();
  // Ended without a close (on a signal, or with its window gone): the music still stops, and
  // with it the audio device.
  StopMusic();
}

bool TSayloomLumivaneSaverForm::MusicSetUpPending() const { return MusicOn && !MusicStarted; }

void TSayloomLumivaneSaverForm::FormClose(TObject *, TCloseAction &Action) {
  // With an exit password only the typed password ends the saver: a close request from outside
  // (a window manager's close) is refused.
  if (PassWordActive && !PassWordMatches(StoredPassWord, TypedPassWord)) {
    Action = caNone;
    return;
  }
  StopMusic();
  // The cursor hidden at start-up is shown again only when the close is accepted.
  ShowCursor(TRUE);
}

void TSayloomLumivaneSaverForm::FormMouseMove(TObject *, TShiftState, int X, int Y) {
  // With an exit password, mouse movement never ends the saver.
  if (PassWordActive || MusicSetUpPending())
    return;
  if (MouseStartX == -1 && MouseStartY == -1) {
    MouseStartX = X;
    MouseStartY = Y;
    return;
  }
  // Example: from a start of (100,100), a move to (110,100) keeps running and (111,100) closes;
  // the start point is never moved.
  if (X > MouseStartX + MouseSlack || X < MouseStartX - MouseSlack ||
      Y > MouseStartY + MouseSlack || Y < MouseStartY - MouseSlack)
    Close();
}

void TSayloomLumivaneSaverForm::FormKeyPress(TObject *, char &Key) {
  if (!PassWordActive) {
    if (!MusicSetUpPending())
      Close();
    return;
  }
  // Keys are collected even during the music set-up; a match typed then closes later through
  // CheckTypedPassWord in the frame pass.
  TypedPassWord += Key;
  if (!MusicSetUpPending() && PassWordMatches(StoredPassWord, TypedPassWord))
    Close();
}

void TSayloomLumivaneSaverForm::FormKeyDown(TObject *, WORD &Key, TShiftState) {
  // Delete throws away everything typed so far, so the password can be typed again from the start.
  if (PassWordActive && Key == VK_DELETE)
    TypedPassWord.clear();
}

void TSayloomLumivaneSaverForm::CheckTypedPassWord() {
  if (PassWordActive && PassWordMatches(StoredPassWord, TypedPassWord))
    Close();
}
