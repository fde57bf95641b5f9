// The settings dialog: the proverb font, the added-proverbs mode, the background music, the two
// times of a turn and the exit password, loaded from the user files when shown and stored by OK
// (the music choice, the password and the reset of the added-proverbs mode at once).
#pragma once

#include "platform/vcl/dialog_ctrls.h"
#include "platform/vcl/ext_ctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/std_ctrls.h"
#include "platform/vcl/std_dialogs.h"
#include "platform/vcl/string_list.h"
#include "platform/win32/kernel32_files.h"

#include <memory>
#include <set>

class TSayloomLumivaneSaverSetteiForm : public TForm {
public:
  explicit TSayloomLumivaneSaverSetteiForm(TComponent *AOwner);

  TBitBtn *BtnAddWord;
  TCheckBox *CheckBoxOnlyAddWord;
  TBitBtn *BtnFont;
  TLabel *LblFont;
  TCheckBox *CheckBoxBGM;
  TRadioGroup *RadioGroupBGM;
  TBitBtn *BtnMusicName;
  TLabel *LblMusicName;
  TBitBtn *BtnMusicFolda;
  TLabel *LblMusicFolda;
  TLabel *Label1;
  TTrackBar *TrackBarSeikaiStartTime;
  TLabel *Label2;
  TLabel *Label3;
  TLabel *Label4;
  TLabel *Label5;
  TLabel *Label6;
  TLabel *Label7;
  TLabel *Label8;
  TTrackBar *TrackBarSeikaiHyojiTime;
  TLabel *Label9;
  TLabel *Label10;
  TLabel *Label11;
  TLabel *Label12;
  TLabel *Label13;
  TFontDialog *FontDialog1;
  TBitBtn *BtnOK;
  TBitBtn *BtnCancel;
  TImage *ImgRogo;
  TCheckBox *CheckBoxPassWord;
  TLabel *LblURL;
  TLabel *LblPassWord;
  TEdit *EditPassWord;
  TBitBtn *BtnPassWord;
  TOpenDialog *OpenDialog1;
  TLabel *LblKensakuchu;
  TBitBtn *BtnHelp;

  void FormShow(TObject *Sender);
  void FormMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
  void BtnFontClick(TObject *Sender);
  void LblURLClick(TObject *Sender);
  void LblURLMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
  void BtnOKClick(TObject *Sender);
  void BtnCancelClick(TObject *Sender);
  void BtnHelpClick(TObject *Sender);

  void CheckBoxBGMClick(TObject *Sender);
  void RadioGroupBGMClick(TObject *Sender);
  void BtnMusicNameClick(TObject *Sender);
  void BtnMusicFoldaClick(TObject *Sender);
  // Adds the first music file (".mid" or ".mp3", exactly) of each folder of the tree to
  // MusicFileList; a folder's scan ends at its first one. Links to folders are followed, and a
  // folder already in SearchedMusicFolders is not entered again.
  void CollectMusicFiles(const AnsiString &folder);

  void CheckBoxPassWordClick(TObject *Sender);
  void EditPassWordChange(TObject *Sender);
  void BtnPassWordClick(TObject *Sender);
  void BtnAddWordClick(TObject *Sender);

  // The music files a folder search found; it exists only during the search.
  std::unique_ptr<TStringList> MusicFileList;
  // The folders the search has entered, so that a link back into the tree is not followed
  // again; emptied with the found list.
  std::set<win32::FileIdentity> SearchedMusicFolders;

private:
  void CreateControls();
  void CreateMusicControls();
  void CreateTimeControls();
  void CreatePassWordControls();
  void BindHandlers();

  void LoadSettings();
  void LoadStoredPassWord();
  void SetMusicControls(bool nameEnabled, bool foldaEnabled);
  void ChooseMusicFile();
  void ChooseMusicFolda();
  void SetPassWordPlaceholder(int length);
  void SetAddWordLocked(bool locked, bool onlyAddWordEnabled);
  void ResetOnlyAddWord();
  bool RunEditor(const AnsiString &fileName);
  AnsiString SetteiFile() const;

  AnsiString ProgramFolder;
  AnsiString DataFolder;
};

extern TSayloomLumivaneSaverSetteiForm *SayloomLumivaneSaverSetteiForm;

// The text a label shows for a path: a path of more than 30 UTF-16 units becomes its first 3,
// "..", and its last 25.
AnsiString ShortenPathText(const AnsiString &path);

// The address of the maker's web page that the dialog's link shows and opens.
extern const char *const MakerPageAddress;
