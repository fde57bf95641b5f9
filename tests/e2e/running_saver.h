// What the tests of the running saver share: what its picture holds, an exit password in force,
// and background music that can be spoilt while it plays.
#pragma once

#include <QImage>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/process.h"
#include "tests/support/x_server.h"

namespace e2e {

// What a picture of the running saver holds: the red kana the fireflies carry, their green
// glow, and the night background (bluish, neither black nor grey).
struct PictureCounts {
  int red = 0;
  int glow = 0;
  int night = 0;
  int total = 0;
};

PictureCounts Count(const QImage &picture);
bool ShowsFireflies(const PictureCounts &counts);

// Types a character until the saver ends, for keys that do not end it at first (its music not
// set up yet, or the keyboard held by another client); the saver's exit code, or nothing by the
// deadline.
std::optional<int> TypeUntilItEnds(support::Process &saver);

// The message box the saver shows, once it shows one; 0 when none came by the deadline.
support::Window WaitForBoxOf(const support::Process &saver);

// A copy of the shipped program, its library and its data in `folder`/program, to be spoilt there
// or to keep a debug log of its own; returns the copy's folder.
std::filesystem::path CopyOfProgram(const std::filesystem::path &folder);

// The user's data folder beside a Windows folder.
std::filesystem::path UserDataOf(const std::filesystem::path &windows);
// An exit password in force: registered as the settings dialog does, and switched on.
void RegisterExitPassWord(const std::filesystem::path &windows, const std::string &passWord);
// Background music ("1") or none ("0") in random play over `folder`.
void WriteMusicSettings(const std::filesystem::path &windows, const std::string &music,
                        const std::filesystem::path &folder);

// Two MIDI pieces in random play over a folder, to be spoilt once the saver has loaded one (read
// whole, after the check of its header: two reads of one file): the next one the frame loop
// opens cannot be opened, which it says in a box (once for each file while both stay spoilt).
class MusicThatSpoils {
public:
  // Writes the pieces into `folder` (made when missing) and switches them on in the settings.
  MusicThatSpoils(const std::filesystem::path &windows, const std::filesystem::path &folder);
  ~MusicThatSpoils();
  MusicThatSpoils(const MusicThatSpoils &) = delete;
  MusicThatSpoils &operator=(const MusicThatSpoils &) = delete;

  // Waits until the saver has loaded one piece; false when it loaded none by the deadline.
  bool WaitUntilOnePlays();
  // Spoils both pieces once the saver has loaded one; false when it loaded none by the deadline.
  bool SpoilOnceItPlays();
  // Long pieces again, so that no box comes for a while.
  void Mend();

private:
  std::filesystem::path folder_;
  // Files of the folder read and closed, as inotify tells.
  int reads_ = -1;
};

} // namespace e2e
