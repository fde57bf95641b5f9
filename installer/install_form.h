// The installer's window: a welcome text, "インストール" and "キャンセル".
#pragma once

#include "platform/vcl/forms.h"
#include "platform/vcl/std_ctrls.h"

class TForm1 : public TForm {
public:
  explicit TForm1(TComponent *AOwner);

  TLabel *Label1;
  TButton *ButtonInst;
  TButton *ButtonCancel;

  void FormCreate(TObject *Sender);
  void ButtonInstClick(TObject *Sender);
  void ButtonCancelClick(TObject *Sender);

  // The folder holding the shipped files (the installer's own), ending in a delimiter.
  AnsiString SourceFolder;
  // Where the program side is installed; no trailing delimiter.
  AnsiString WindowsFolder;
  // The user data folder; no trailing delimiter.
  AnsiString DataFolder;

private:
  // Moves the older layout's user files into DataFolder; false when one could not be moved.
  bool MoveOlderUserFiles();
  // Copies the shipped files into place; true when the screen saver program was copied.
  bool CopyShippedFiles();
  void ReportResult(bool installed);
};

extern TForm1 *Form1;
