// The full-screen saver: one form that owns the device component, draws the frames from the
// application's idle event, runs the proverb turns and ends on the user's input.
#pragma once

#include "device/texture.h"
#include "device/zq_vexel.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/jpeg.h"
#include "platform/vcl/media_player.h"
#include "platform/vcl/string_list.h"
#include "platform/win32/kernel32_files.h"
#include "saver/proverb_turns.h"
#include "saver/saver_state.h"
#include "scene/scene.h"
#include "scene/text_writer.h"
#include "settings/pass_word_record.h"

#include <array>
#include <memory>
#include <set>
#include <vector>

class TSayloomLumivaneSaverForm : public TForm, public TSaverState {
public:
  explicit TSayloomLumivaneSaverForm(TComponent *AOwner);
  ~TSayloomLumivaneSaverForm() override;

  void FormCreate(TObject *Sender);
  void FormDestroy(TObject *Sender);
  void FormClose(TObject *Sender, TCloseAction &Action);
  void FormMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
  void FormKeyPress(TObject *Sender, char &Key);
  void FormKeyDown(TObject *Sender, WORD &Key, TShiftState Shift);
  void ApplicationEvents1Idle(TObject *Sender, bool &Done);

  // One frame on the device, and its content.
  void RenderFrame();
  void DrawScene();
  void DrawTexture(TZQTexture *Tex, std::int32_t X, std::int32_t Y, D3DCOLOR Color);
  void DrawTextureScaled(TZQTexture *Tex, std::int32_t X, std::int32_t Y, std::int32_t W,
                         std::int32_t H, D3DCOLOR Color);

  // The proverb turns.
  void StartNextProverb();
  void FireflyArrived();
  void RenderTextToTexture(TZQTexture *TextTex, TZQTexture *BoxTex, const AnsiString &Text,
                           TPVTextWriter *Writer);

  // Steps of the frame pass that the music and the exit password fill in.
  void SetUpMusic();
  void MonitorMusic();
  void CheckTypedPassWord();

  // The background music (saver/background_music.cpp).
  void SearchMusicFiles(const AnsiString &Folder);
  void BuildMusicList();
  void PickNextMusic();
  void PlayMidi();
  void PlayMp3();
  // The music stop of the close handler and of the form's end; only the first call after the
  // set-up does anything.
  void StopMusic();

  // Components, owned and freed by the form.
  TZQVexel *ZQ = nullptr;
  TApplicationEvents *ApplicationEvents1 = nullptr;
  TMediaPlayer *MediaPlayer1 = nullptr;

  std::unique_ptr<TPVScene> Scene;
  std::unique_ptr<TPVTextWriter> CharWriter;
  std::unique_ptr<TPVTextWriter> AnswerWriter;

  std::vector<std::unique_ptr<TZQTexture>> CharTex;
  std::unique_ptr<TZQTexture> BodyTex;
  std::unique_ptr<TZQTexture> GlowTex;
  std::unique_ptr<TZQTexture> BackgroundTex;
  std::array<std::unique_ptr<TZQTexture>, AnswerLineCount> AnswerTextTex;
  std::array<std::unique_ptr<TZQTexture>, AnswerLineCount> AnswerBoxTex;
  std::unique_ptr<TZQTexture> MusicTitleTex;

  TStoredPassWord StoredPassWord;

private:
  // FormCreate's steps, in their order.
  void BuildSaver();
  void ApplyStoredFont();
  void CreateTextures();
  std::unique_ptr<TZQTexture> NewTexture();
  std::unique_ptr<TZQTexture> LoadFireflyPicture(const AnsiString &entry,
                                                 const AnsiString &archive);
  void ReadSettings();
  void ReadExitPassWord();

  // Mouse and keys do not end the saver until the music has been set up.
  bool MusicSetUpPending() const;
  TFireflyImages FireflyImages() const;
  SIZE CharSize(std::int32_t i) const;
  void DrawFirefly(std::int32_t i);
  void DrawAnswer();

  // PassWord/Use of the settings, which starts an exit password only with a stored one.
  bool PassWordUse = false;
  bool TimerPeriodBegun = false;

  // The music's steps, in saver/background_music.cpp.
  void ChooseMusic();
  void FallBackToMusicName();
  void StartPickedMusic();
  // Takes CurrentMusic out of the random list; the music ends when no file is left.
  void DropCurrentMusic();
  // Gives the library back and turns the music off, the title with it.
  void EndMusicForTheRun();
  void MonitorMidi();
  void MonitorMp3();
  bool Mp3HasEnded() const;
  void DrawMusicTitle();
  // The music files found by the folder search; exists only during the set-up.
  std::unique_ptr<TStringList> FoundMusicList;
  // The folders the search has entered, so that a link back into the tree is not followed
  // again; emptied with the found list.
  std::set<win32::FileIdentity> SearchedMusicFolders;
  // Set by the music stop: no music call is made after it.
  bool MusicStopped = false;
};

extern TSayloomLumivaneSaverForm *SayloomLumivaneSaverForm;

// The scale at which the start-up decodes the background picture `jpeg` for a screen of
// `screenWidth` x `screenHeight` on a device of `caps`; `jpeg` is left at some scale.
TJPEGScale BackgroundScale(TJPEGImage &jpeg, const D3DCAPS9 &caps, std::int32_t screenWidth,
                           std::int32_t screenHeight);
