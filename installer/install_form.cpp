/*
 * Builds the installer window in code and, on "インストール", puts the program side into the Windows
 * folder and the user files into DataFolder. OnCreate runs FormCreate, which sets SourceFolder;
 * ButtonInstClick then sets WindowsFolder and DataFolder, makes both folders, moves older user
 * files, copies shipped files, reports and closes. MoveOlderUserFiles and CopyShippedFiles read
 * those three folder fields, so they must be set before either runs.
 */
#include "installer/install_form.h"

#include "platform/vcl/dialogs.h"
#include "platform/win32/kernel32.h"
#include "platform/win32/kernel32_files.h"
#include "platform/win32/shell32.h"
#include "platform/win32/user32.h"
#include "settings/user_data_files.h"

#include <algorithm>

TForm1 *Form1 = nullptr;

namespace {

constexpr int kClientWidth = 337;
constexpr int kClientHeight = 122;
constexpr char ShippedDataFolderName[] = "SayloomLumivaneSaverData";

TFont ControlFont(int pixels, TColor color, TFontStyles style) {
  TFont font;
  font.SetName(win32::Utf8ToCp932("ＭＳ Ｐゴシック"));
  // A negative height asks Windows for a character height of that many pixels rather than a cell
  // height.
  font.SetHeight(-pixels);
  font.SetColor(color);
  font.SetStyle(style);
  font.SetCharset(SHIFTJIS_CHARSET);
  return font;
}

// Every button sits at top 72 with size 81×33; the member pointer is bound into the click handler
// together with the form.
TButton *MakeButton(TForm1 *form, int left, const char *caption, void (TForm1::*click)(TObject *)) {
  auto *button = new TButton(form);
  button->SetParent(form);
  button->SetBounds(left, 72, 81, 33);
  button->SetCaption(win32::Utf8ToCp932(caption));
  button->SetFont(ControlFont(13, clGreen, {fsBold}));
  button->OnClick = [form, click](TObject *Sender) { (form->*click)(Sender); };
  return button;
}

// CopyFileA returns nonzero on success; with failIfExists TRUE an existing target is left as it is
// and the call fails.
BOOL Copy(const AnsiString &from, const AnsiString &to, BOOL failIfExists) {
  return CopyFileA(from.c_str(), to.c_str(), failIfExists);
}

} // namespace

TForm1::TForm1(TComponent *AOwner) : TForm(AOwner) {
  Name = "Form1";
  SetCaption(win32::Utf8ToCp932("ルミナーレのインストール"));
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu | biMinimize);
  SetColor(clBlue);
  // Centres the window: on a 1024-pixel-wide screen the left edge is (1024 - 337) / 2 = 343;
  // std::max keeps it at 0 on a screen narrower than the window.
  SetBounds(std::max(0, (Screen->Width() - kClientWidth) / 2),
            std::max(0, (Screen->Height() - kClientHeight) / 2), kClientWidth, kClientHeight);

  Label1 = new TLabel(this);
  Label1->Name = "Label1";
  Label1->SetParent(this);
  Label1->SetBounds(8, 16, 0, 0);
  Label1->SetFont(ControlFont(16, clWhite, {}));

  ButtonInst = MakeButton(this, 48, "インストール", &TForm1::ButtonInstClick);
  ButtonInst->Name = "ButtonInst";
  ButtonCancel = MakeButton(this, 160, "キャンセル", &TForm1::ButtonCancelClick);
  ButtonCancel->Name = "ButtonCancel";

  OnCreate = [this](TObject *Sender) { FormCreate(Sender); };
}

void TForm1::FormCreate(TObject *) {
  // The trailing delimiter lets later paths append file and folder names to SourceFolder with no
  // "/".
  SourceFolder = IncludeTrailingPathDelimiter(ExtractFilePath(Application->ExeName()));
  Label1->SetCaption(win32::Utf8ToCp932("ルミナーレのインストールを開始します。") + "\r" +
                     win32::Utf8ToCp932("「インストール」ボタンを押してください。"));
}

void TForm1::ButtonCancelClick(TObject *) { Close(); }

void TForm1::ButtonInstClick(TObject *) {
  WindowsFolder = win32::WindowsFolder();
  AnsiString installFolder = WindowsFolder + "/" + ShippedDataFolderName;
  if (!DirectoryExists(installFolder))
    ForceDirectories(installFolder);
  DataFolder = DataFolderOf(WindowsFolder);
  if (!DirectoryExists(DataFolder))
    ForceDirectories(DataFolder);
  // Two separate statements, so the copy runs even when a move failed. Moving comes first because
  // CopyShippedFiles decides on the template by whether an older proverb file still lies in the
  // shipped data folder.
  bool moved = MoveOlderUserFiles();
  bool copied = CopyShippedFiles();
  ReportResult(moved && copied);
  Close();
}

// User files of the layout before DataFolder existed lay beside the shipped data. Each goes over
// whenever DataFolder has none of its name, so one that a full disk kept back goes at the next
// installation, and none replaces the user's newer file; it is deleted only once its copy is in
// place.
bool TForm1::MoveOlderUserFiles() {
  AnsiString oldFolder = WindowsFolder + "/" + ShippedDataFolderName + "/";
  bool moved = true;
  for (const AnsiString &name :
       {AddedWordFileName(), AnsiString(SetteiFileName), AnsiString(FontFileName)}) {
    AnsiString oldFile = oldFolder + name;
    AnsiString newFile = DataFolder + "/" + name;
    if (!FileExists(oldFile) || FileExists(newFile))
      continue;
    // Deleting only after a successful copy means a failed copy leaves the old file in place to be
    // moved next time.
    if (Copy(oldFile, newFile, TRUE))
      DeleteFileA(oldFile.c_str());
    else
      moved = false;
  }
  return moved;
}

bool TForm1::CopyShippedFiles() {
  AnsiString shippedData = SourceFolder + ShippedDataFolderName + "/";
  AnsiString installedData = WindowsFolder + "/" + ShippedDataFolderName + "/";
  AnsiString saverName = win32::Utf8ToCp932("ルミナーレ.scr");
  // FALSE overwrites the installed copies on each run; these results are ignored, and only the
  // screen saver's copy decides success.
  Copy(shippedData + "Haikei.jpg", installedData + "Haikei.jpg", FALSE);
  Copy(shippedData + "sayloom.vla", installedData + "sayloom.vla", FALSE);
  // The user's own added proverbs stay; the template only starts a missing file, and never while
  // older proverbs still wait to be moved, which it would keep out for good.
  if (!FileExists(installedData + AddedWordFileName()))
    Copy(shippedData + AddedWordFileName(), DataFolder + "/" + AddedWordFileName(), TRUE);
  Copy(SourceFolder + "ReadMe.txt", installedData + "ReadMe.txt", FALSE);
  Copy(SourceFolder + "VBMP3.dll", WindowsFolder + "/VBMP3.dll", FALSE);
  return Copy(SourceFolder + saverName, WindowsFolder + "/" + saverName, FALSE);
}

void TForm1::ReportResult(bool installed) {
  if (!installed) {
    ShowMessage(win32::Utf8ToCp932("ルミナーレのインストールに失敗しました。"));
    return;
  }
  ShowMessage(
      win32::Utf8ToCp932("ルミナーレをインストールしました。\r"
                         "「コントロールパネル」－「画面」(Windows Vista/7 では「個人設定」)－\r"
                         "「スクリーンセーバー」で\r"
                         "「ルミナーレ」を設定してください。"));
  AnsiString readMe = SourceFolder + "ReadMe.txt";
  // Opens the ReadMe from the source folder with its default handler once the success message is
  // closed.
  ShellExecuteA(0, nullptr, readMe.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
