// The VCL's TMediaPlayer as a hidden MIDI player: one file opened on the shared audio device,
// played in the background through the audio device's FluidSynth synthesizer.
#pragma once

#include "platform/audio/midi_synth.h"
#include "platform/vcl/component.h"
#include "platform/win32/windows_types.h"

VCL_EXCEPTION_CLASS(EMCIDeviceError, Exception)

enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

using MCIDEVICEID = UINT;

class TMediaPlayer : public TComponent {
public:
  // Starts making the process's one synthesizer on a worker thread, if no player did before.
  explicit TMediaPlayer(TComponent *AOwner);
  // Closes the device if it is still open.
  ~TMediaPlayer() override;

  const AnsiString &FileName() const { return fileName_; }
  void SetFileName(const AnsiString &fileName) { fileName_ = fileName; }

  // Opens the device for FileName, closing any file opened before; raises EMCIDeviceError when
  // there is no audio device or the file is no playable MIDI file (or larger than any real one,
  // 16 MiB).
  void Open();
  // Starts playing where the player stands and returns at once. Raises EMCIDeviceError when the
  // player is not open, as do Stop and SetPosition.
  void Play();
  // Stops where the music stands; Play goes on from there.
  void Stop();
  // Stops; the next Play begins at the start of the file (the synthesizer places a piece only at
  // its beginning, so other positions count as 0).
  void SetPosition(int milliseconds);
  // Closes the device; harmless when it is not open.
  void Close();

  // mpNotReady while not open; mpPlaying while the music sounds; mpStopped otherwise (stopped,
  // ended, or its channel taken by other music).
  TMPModes Mode() const;
  // 0 while not open.
  MCIDEVICEID DeviceID() const { return deviceId_; }

private:
  void CheckIfOpen() const;

  AnsiString fileName_;
  audio::MidiSong *song_ = nullptr;
  MCIDEVICEID deviceId_ = 0;
};
