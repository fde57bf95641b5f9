// Files that real programs write, made at run time: speech and music as WAV files (espeak-ng,
// sox) and a JPEG picture (cjpeg), for tests of what a user may give the system under any name.
// A program that is missing or fails throws std::runtime_error, so the test fails instead of
// passing without its file.
//
//   support::WriteMusicWav(folder / "piece.mp3");
#pragma once

#include <filesystem>
#include <string>

namespace support {

// espeak-ng's WAV file (22.05 kHz, mono) of `text` spoken.
void WriteSpeechWav(const std::filesystem::path &file, const std::string &text);
// sox's WAV file (22.05 kHz, mono, 3 s) of a plucked chord with tremolo and reverb, the same
// bytes at every run.
void WriteMusicWav(const std::filesystem::path &file);
// cjpeg's JPEG file of a `width` x `height` colour gradient.
void WriteJpeg(const std::filesystem::path &file, int width, int height);

} // namespace support
