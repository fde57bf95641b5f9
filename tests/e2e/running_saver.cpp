/*
 * Helpers shared by the running-saver tests. They classify screenshot pixels, retry input until
 * the saver exits, find its dialog, copy the program, and write settings and the exit password
 * under a given Windows folder. MusicThatSpoils writes two MIDI files and watches their read-only
 * closes through inotify. It is built before the saver starts, because it writes the settings.
 * Then WaitUntilOnePlays or SpoilOnceItPlays is called, and Mend afterwards.
 */
#include "running_saver.h"

#include "e2e_fixture.h"
#include "settings/pass_word_record.h"
#include "tests/support/files.h"
#include "tests/support/gestures.h"
#include "tests/support/music_files.h"
#include "tests/support/process.h"
#include "tests/support/x_server.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

PictureCounts Count(const QImage &picture) {
  PictureCounts counts;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb pixel = picture.pixel(x, y);
      const int r = qRed(pixel);
      const int g = qGreen(pixel);
      const int b = qBlue(pixel);
      // For example, (200,40,40) counts as red. (60,120,80) counts as glow: 120 ≥ 80, 120 ≥ 60+20
      // and 120 ≥ 80+30.
      counts.red += r >= 150 && g <= 90 && b <= 90;
      counts.glow += g >= 80 && g >= r + 20 && g >= b + 30;
      counts.night += b >= r + 8;
      ++counts.total;
    }
  return counts;
}

bool ShowsFireflies(const PictureCounts &counts) {
  // Night must cover at least a quarter of the pixels: 120000 of 800 x 600.
  return counts.red >= 100 && counts.glow >= 300 && counts.night >= counts.total / 4;
}

std::optional<int> TypeUntilItEnds(support::Process &saver) {
  std::optional<int> code;
  support::WaitUntil([&] {
    // One key each round, then up to 100 ms for an exit, until it exits or the deadline passes.
    support::TypeKeys({"k"});
    code = support::WaitForExit(saver, 100ms);
    return code.has_value();
  });
  return code;
}

support::Window WaitForBoxOf(const support::Process &saver) {
  support::Window box = 0;
  support::WaitUntil([&] {
    // If several dialogs are visible, the last one listed is kept.
    for (support::Window window : support::VisibleWindowsOf(saver.pid))
      if (support::IsDialog(window))
        box = window;
    return box != 0;
  });
  return box;
}

fs::path CopyOfProgram(const fs::path &folder) {
  const fs::path program = SaverProgram();
  const fs::path copy = folder / "program";
  fs::create_directories(copy);
  fs::copy_file(program, copy / program.filename());
  // copy_file fails if the target exists, so `folder` must not hold an earlier copy.
  fs::copy_file(program.parent_path() / "VBMP3.dll", copy / "VBMP3.dll");
  fs::copy(program.parent_path() / "SayloomLumivaneSaverData", copy / "SayloomLumivaneSaverData",
           fs::copy_options::recursive);
  return copy;
}

fs::path UserDataOf(const fs::path &windows) {
  return windows.parent_path() / "Brellwick" / "SayloomLumivaneSaverData";
}

void RegisterExitPassWord(const fs::path &windows, const std::string &passWord) {
  const char *before = std::getenv("WINDIR");
  // Copied out, since the pointer from getenv may not survive setenv.
  const std::string saved = before ? before : "";
  ::setenv("WINDIR", windows.c_str(), 1);
  SavePassWordRecord(passWord);
  if (before)
    ::setenv("WINDIR", saved.c_str(), 1);
  else
    ::unsetenv("WINDIR");
  // Truncates Settei.ini, so any music settings written before are lost.
  std::ofstream(UserDataOf(windows) / "Settei.ini", std::ios::binary) << "[PassWord]\r\nUse=1\r\n";
}

void WriteMusicSettings(const fs::path &windows, const std::string &music, const fs::path &folder) {
  fs::create_directories(UserDataOf(windows));
  std::ofstream(UserDataOf(windows) / "Settei.ini", std::ios::binary)
      << "[BGM]\r\nMusic=" << music
      << "\r\nRandom=1\r\nMusicName=\r\nMusicFolda=" << folder.string() << "\r\n";
}

MusicThatSpoils::MusicThatSpoils(const fs::path &windows, const fs::path &folder)
    : folder_(folder) {
  fs::create_directories(folder);
  WriteMusicSettings(windows, "1", folder);
  for (const char *name : {"a.mid", "b.mid"})
    support::WriteFile(folder / name, support::MidiFileBytes(2000));
  // Non-blocking, so the read loop below ends when no events are queued.
  reads_ = ::inotify_init1(IN_NONBLOCK);
  // IN_CLOSE_NOWRITE fires when a file opened without write access is closed, so each read-only
  // open counts once.
  if (reads_ < 0 || ::inotify_add_watch(reads_, folder.c_str(), IN_CLOSE_NOWRITE) < 0)
    throw std::runtime_error("cannot watch " + folder.string());
}

MusicThatSpoils::~MusicThatSpoils() { ::close(reads_); }

bool MusicThatSpoils::WaitUntilOnePlays() {
  // The counts carry over between polls within one wait, but start afresh on each call.
  std::map<std::string, int> readsOf;
  return support::WaitUntil([&] {
    alignas(inotify_event) char events[4096];
    for (ssize_t size; (size = ::read(reads_, events, sizeof events)) > 0;)
      for (char *at = events; at < events + size;) {
        const auto *event = reinterpret_cast<const inotify_event *>(at);
        if (event->len > 0)
          ++readsOf[event->name];
        // Events vary in length: a header plus `len` bytes of padded name.
        at += sizeof(inotify_event) + event->len;
      }
    // Two closes of one file mean it was checked and then read whole.
    return std::any_of(readsOf.begin(), readsOf.end(),
                       [](const auto &reads) { return reads.second >= 2; });
  });
}

bool MusicThatSpoils::SpoilOnceItPlays() {
  // Both files are spoilt even when none loaded; the result is only reported.
  const bool loaded = WaitUntilOnePlays();
  for (const char *name : {"a.mid", "b.mid"})
    support::WriteFile(folder_ / name, "spoilt");
  return loaded;
}

void MusicThatSpoils::Mend() {
  for (const char *name : {"a.mid", "b.mid"})
    support::WriteFile(folder_ / name, support::MidiFileBytes(60000));
}

} // namespace e2e
