#include "platform/audio/midi_synth.h"

#include "platform/win32/file_names.h"

#include <SDL2/SDL_mixer.h>
#include <atomic>
#include <fluidsynth.h>
#include <fstream>
#include <memory>
#include <string>

namespace audio {

namespace {

constexpr int DefaultSampleRate = 44100;
constexpr int DefaultChannels = 2;
constexpr int BytesPerSample = 2;

// The synthesizer and its SoundFont, made for the first piece and kept for the process's life.
class Synthesizer {
public:
  Synthesizer() {
    int frequency = DefaultSampleRate;
    Uint16 format = 0;
    int channels = DefaultChannels;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0) {
      frequency = DefaultSampleRate;
      channels = DefaultChannels;
    }
    channels_ = channels;
    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.sample-rate", frequency);
    // The piece moves on with the rendered samples, not with a clock of its own.
    fluid_settings_setstr(settings_, "player.timing-source", "sample");
    fluid_settings_setint(settings_, "synth.lock-memory", 0);
    synth_ = new_fluid_synth(settings_);
    Mix_EachSoundFont(LoadSoundFont, synth_);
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
  int Channels() const { return channels_; }

private:
  static int LoadSoundFont(const char *path, void *synth) {
    return fluid_synth_sfload(static_cast<fluid_synth_t *>(synth), path, 1) != FLUID_FAILED;
  }

  fluid_settings_t *settings_ = nullptr;
  fluid_synth_t *synth_ = nullptr;
  int channels_ = DefaultChannels;
};

Synthesizer &TheSynthesizer() {
  static Synthesizer synthesizer;
  return synthesizer;
}

struct PlayerDeleter {
  void operator()(fluid_player_t *player) const { delete_fluid_player(player); }
};

} // namespace

struct MidiSong {
  std::string bytes;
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
  TheSynthesizer();
  return song.release();
}

void DeleteMidiSong(MidiSong *song) { delete song; }

void RewindMidiSong(MidiSong &song) {
  // A player plays its piece once; a fresh one starts it again.
  song.player.reset(new_fluid_player(TheSynthesizer().Synth()));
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
  const Synthesizer &synthesizer = TheSynthesizer();
  const int channels = synthesizer.Channels();
  const int frames = bytes / (BytesPerSample * channels);
  fluid_synth_write_s16(synthesizer.Synth(), frames, stream, 0, channels, stream,
                        channels > 1 ? 1 : 0, channels);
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
