// The state that the saver's start-up, frames, turns, music and ending share: the firefly record
// and every item of the saver's unit, with the values it holds before start-up fills it.
#pragma once

#include "platform/win32/cp932.h"
#include "platform/win32/windows_types.h"

#include <array>
#include <cstdint>
#include <vector>

// One firefly: where the top-left corner of its character is, how far it moves each frame, and
// the one UTF-16 character that it carries.
struct TMoving {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t DX = 0;
  std::int32_t DY = 0;
  WideString Ch;
};

constexpr std::int32_t BuiltInProverbCount = 170;
// One firefly and one character texture per character of the longest reading allowed.
constexpr std::int32_t MaxCharCount = 39;
constexpr std::int32_t AnswerLineCount = 3;

struct TSaverState {
  std::int32_t ScreenW = 0;
  std::int32_t ScreenH = 0;
  std::int32_t MouseStartX = 0;
  std::int32_t MouseStartY = 0;
  AnsiString ProgramFolder;
  AnsiString DataFolder;

  // Indexed by proverb number 1..170; element 0 is unused.
  std::array<WideString, BuiltInProverbCount + 1> BuiltInReadings;
  std::array<WideString, BuiltInProverbCount + 1> BuiltInWritten;
  std::array<bool, BuiltInProverbCount + 1> BuiltInUsed{};
  std::int32_t BuiltInUsedCount = 0;

  std::int32_t AddedCount = 0;
  std::vector<WideString> AddedWritten;
  std::vector<WideString> AddedReadings;
  std::vector<bool> AddedUsed;
  std::int32_t AddedUsedCount = 0;
  bool OnlyAdded = false;

  // 1..170 built-in, 171..170 + AddedCount added.
  std::int32_t CurrentIndex = 0;
  WideString CurrentReading;
  std::int32_t CharCount = 0;
  std::vector<TMoving> Fireflies;
  std::vector<std::int32_t> Brightness;
  std::vector<std::int32_t> Pulse; // -1 shrinking, 1 growing, 0 landed
  std::vector<std::int32_t> TargetX;
  std::vector<std::int32_t> TargetY;
  std::vector<bool> Brightening;
  std::vector<float> BodyW;
  std::vector<float> BodyH;
  std::vector<float> CharW;
  std::vector<float> CharH;
  std::int32_t GatherIndex = 0;
  DWORD TurnStart = 0;
  bool Gathering = false;
  bool AnswerShown = false;
  DWORD AnswerTime = 0;
  // The lines of the answer now shown; an empty line is not drawn.
  std::array<WideString, AnswerLineCount> AnswerLines;
  std::int32_t SeikaiStartTimeMs = 0;
  std::int32_t SeikaiHyojiTimeMs = 0;

  bool MusicOn = false;
  bool MusicRandom = false;
  AnsiString CurrentMusic;
  AnsiString MusicFolder;
  bool MusicStarted = false;
  std::vector<AnsiString> MusicPlayList;
  std::vector<bool> MusicPlayed;
  std::int32_t MusicCount = 0;
  std::int32_t MusicPlayedCount = 0;
  std::int32_t MidiPollCount = 0;
  std::array<std::uint8_t, 272> Mp3Info{};
  DWORD Mp3StartTime = 0;

  DWORD CreateEndTime = 0;
  DWORD LastFrameTime = 0;

  bool PassWordActive = false;
  AnsiString TypedPassWord;
};

// True once `length` milliseconds have passed since `start` on the 32-bit millisecond clock.
// Measured as elapsed time, so a start just before the clock wraps still waits its full length;
// a length of 0 or less is due at once.
constexpr bool TimeHasPassed(DWORD start, std::int32_t length, DWORD now) {
  return length <= 0 || now - start >= static_cast<DWORD>(length);
}
