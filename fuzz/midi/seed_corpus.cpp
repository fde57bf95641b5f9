// Writes the seed corpus of the MIDI fuzzer into the folder given as its argument: a one-note
// file, one whose header chunk is longer than its six bytes, files cut short in the header and
// before the track, one whose track chunk is misnamed, and an MP3 file named .mid.
#include "tests/support/files.h"
#include "tests/support/music_files.h"

#include <filesystem>
#include <string>

int main(int argc, char **argv) {
  const std::filesystem::path folder = support::SeedFolder(argc, argv);
  const std::string note = support::MidiFileBytes(500);
  // The header chunk: "MThd", its length (6), format, tracks, division; the track chunk follows.
  std::string longHeader = note;
  longHeader[7] = 8;
  longHeader.insert(14, 2, '\0');
  std::string misnamed = note;
  misnamed[14] = 'X';
  support::WriteFile(folder / "one_note.mid", note);
  support::WriteFile(folder / "long_header.mid", longHeader);
  support::WriteFile(folder / "cut_in_header.mid", note.substr(0, 10));
  support::WriteFile(folder / "cut_before_track.mid", note.substr(0, 14));
  support::WriteFile(folder / "misnamed_track.mid", misnamed);
  support::WriteFile(folder / "mp3.mid", support::Mp3FileBytes(0.1));
  return 0;
}
