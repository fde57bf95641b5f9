#include "platform/audio/midi_synth.h"

#include "platform/win32/file_names.h"

#include <SDL2/SDL_mixer.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fluidsynth.h>
#include <fstream>
#include <future>
#include <memory>
#include <string>

namespace audio {

namespace {

constexpr int BytesPerSample = 2;
constexpr const char *GeneralMidiSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
// SDL_SOUNDFONTS lists its files as SDL_mixer reads that list.
constexpr const char *SoundFontSeparators = ":;";

// Made on the thread that opens the audio device: making settings asks SDL for its audio
// devices, which must not meet that opening on another thread.
fluid_settings_t *NewSettings() {
  fluid_settings_t *settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", OutputSampleRate);
  // The piece moves on with the rendered samples, not with a clock of its own.
  fluid_settings_setstr(settings, "player.timing-source", "sample");
  fluid_settings_setint(settings, "synth.lock-memory", 0);
  return settings;
}

// The synthesizer and its SoundFonts, made once and kept for the process's life.
class Synthesizer {
public:
  // Takes the settings over.
  Synthesizer(fluid_settings_t *settings, const std::string &soundFonts) : settings_(settings) {
    synth_ = new_fluid_synth(settings_);
    for (std::size_t start = 0; start < soundFonts.size();) {
      const std::size_t end =
          std::min(soundFonts.find_first_of(SoundFontSeparators, start), soundFonts.size());
      if (end > start)
        fluid_synth_sfload(synth_, soundFonts.substr(start, end - start).c_str(), 1);
      start = end + 1;
    }
  }
  ~Synthesizer() {
    // A device still open at the process's end must not render into a freed synthesizer.
    Mix_HookMusic(nullptr, nullptr);
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
  }
  Synthesizer(const Synthesizer &) = delete;
  Synthesizer &operator=(const Synthesizer &) = delete;

  fluid_synth_t *Synth() const { return synth_; }

private:
  fluid_settings_t *settings_ = nullptr;
  fluid_synth_t *synth_ = nullptr;
};

std::string ChosenSoundFonts() {
  const char *chosen = std::getenv("SDL_SOUNDFONTS");
  return chosen != nullptr && *chosen != '\0' ? chosen : GeneralMidiSoundFont;
}

// Written by the worker; read once Making is ready. Making goes first at the process's end, so
// a worker still reading waits for its synthesizer's place.
std::unique_ptr<Synthesizer> Made;
std::future<void> Making;

Synthesizer &TheSynthesizer() {
  StartSynthesizer();
  Making.wait();
  return *Made;
}

struct PlayerDeleter {
  void operator()(fluid_player_t *player) const { delete_fluid_player(player); }
};

} // namespace

void StartSynthesizer() {
  if (Making.valid())
    return;
  // Read and made here, on the caller's thread, which alone may change the environment and open
  // the audio device.
  Making =
      std::async(std::launch::async, [settings = NewSettings(), soundFonts = ChosenSoundFonts()] {
        Made = std::make_unique<Synthesizer>(settings, soundFonts);
      });
  // A program that ends while the worker still reads waits for it before the libraries it uses
  // are torn down: handlers registered now run before the objects made earlier are destroyed.
  std::atexit([] { Making.wait(); });
}

struct MidiSong {
  std::string bytes;
  // The synthesizer that renders the song, set as it is rewound, for the audio thread.
  fluid_synth_t *synth = nullptr;
  std::unique_ptr<fluid_player_t, PlayerDeleter> player;
  std::atomic<bool> paused{false};
  std::atomic<bool> ended{false};
};

MidiSong *ReadMidiSong(const char *cp932Path) {
  std::ifstream file(win32::LinuxFileName(cp932Path), std::ios::binary | std::ios::ate);
  const std::streamoff size = file.tellg();
  if (!file || size < 0 || size > MaxMidiFileBytes)
    return nullptr;
  auto song = std::make_unique<MidiSong>();
  song->bytes.resize(static_cast<std::size_t>(size));
  if (!file.seekg(0) || !file.read(song->bytes.data(), size))
    return nullptr;
  return song.release();
}

void DeleteMidiSong(MidiSong *song) { delete song; }

void RewindMidiSong(MidiSong &song) {
  // A player plays its piece once; a fresh one starts it again.
  song.synth = TheSynthesizer().Synth();
  song.player.reset(new_fluid_player(song.synth));
  song.paused = false;
  song.ended =
      song.player == nullptr ||
      fluid_player_add_mem(song.player.get(), song.bytes.data(), song.bytes.size()) != FLUID_OK ||
      fluid_player_play(song.player.get()) != FLUID_OK;
}

void HaltMidiSong(MidiSong &song) {
  song.player.reset();
  song.ended = true;
}

void RenderMidiSong(MidiSong &song, Uint8 *stream, int bytes) {
  if (song.paused || song.player == nullptr)
    return;
  const int frames = bytes / (BytesPerSample * OutputChannels);
  fluid_synth_write_s16(song.synth, frames, stream, 0, OutputChannels, stream, 1, OutputChannels);
  fluid_player_t *player = song.player.get();
  const int lastTick = fluid_player_get_total_ticks(player);
  if (fluid_player_get_status(player) != FLUID_PLAYER_PLAYING ||
      (lastTick > 0 && fluid_player_get_current_tick(player) >= lastTick))
    song.ended = true;
}

void PauseMidiSong(MidiSong &song, bool paused) { song.paused = paused; }

bool MidiSongPaused(const MidiSong &song) { return song.paused; }

bool MidiSongEnded(const MidiSong &song) { return song.ended; }

} // namespace audio
