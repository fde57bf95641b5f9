// VBMP3.dll: the MP3 playback library. One file at a time plays in the background on the shared
// audio device; the caller starts it and later asks nothing but the length it was told.
#pragma once

#include "platform/win32/windows_types.h"

#include <cstddef>

// The information record that vbmp3_open fills: 272 bytes, of which the caller may rely only on
// the playing time, whole seconds as a 32-bit signed integer at byte offset 268.
constexpr std::size_t VBMP3_INFO_SIZE = 272;
constexpr std::size_t VBMP3_PLAYTIME_OFFSET = 268;

#define VBMP3_API extern "C" __attribute__((visibility("default")))

// Readies the library: opens the audio device. Further calls before vbmp3_free do nothing.
VBMP3_API BOOL vbmp3_init();
// Opens `fileName` (code page 932 path) in place of the open file and writes its record into the
// VBMP3_INFO_SIZE bytes at `info`: all zero, then the playing time, as long as the file's frames
// last. FALSE, with a zero record, when the library is not ready or the file is no playable MP3:
// not MPEG audio, whatever its name says, or not decoded by SDL_mixer.
VBMP3_API BOOL vbmp3_open(const char *fileName, void *info);
// Plays the opened file from its start in the background and returns at once.
VBMP3_API BOOL vbmp3_play();
// Stops and closes the open file; harmless when none is open.
VBMP3_API BOOL vbmp3_close();
// Closes the open file and releases the audio device taken by vbmp3_init.
VBMP3_API BOOL vbmp3_free();
