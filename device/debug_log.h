// The device library's diagnostics: the debug log, its library-wide switches, the names of
// Direct3D results and the result check through which every failure of the library is reported.
#pragma once

#include "platform/win32/cp932.h"

#include <cstdint>
#include <initializer_list>

enum TZQDebugOptionItem : std::uint8_t { zqoHaltOnError, zqoDebugMessage, zqoDetailedLog };

// A set over TZQDebugOptionItem, one bit per option in declaration order.
class TZQDebugOption {
public:
  constexpr TZQDebugOption() = default;
  constexpr TZQDebugOption(std::initializer_list<TZQDebugOptionItem> items) {
    for (TZQDebugOptionItem item : items)
      Bits |= static_cast<std::uint8_t>(1u << item);
  }
  constexpr bool Contains(TZQDebugOptionItem item) const { return (Bits >> item) & 1u; }
  constexpr bool operator==(const TZQDebugOption &) const = default;

  std::uint8_t Bits = 0;
};

// Library-wide switches; the device component copies its DebugOption into them.
extern bool HaltOnError;
extern bool DebugMessage;
extern bool DetailedLog;
// Indent level of the next lines, two spaces each; only the device component changes it.
extern std::int32_t LogIndent;
// Lines this process has opened the log for; while 0 the next line recreates the file.
extern std::int32_t LogLineCount;

constexpr const char *DebugLogFileName = "ZQVexel_DebugLog.txt";

// Folder (with its trailing delimiter) that holds the log. Empty means the program's folder;
// tests point it at a folder of their own.
void SetDebugLogFolder(const AnsiString &folder);
AnsiString DebugLogPath();

// Writes one line while DebugMessage is on. A file that cannot be created, opened, written or
// closed raises EInOutError.
void DebugLog(const AnsiString &Msg);
// DebugLog while DetailedLog is on.
void DetailLog(const AnsiString &Msg);

AnsiString D3DErrorName(std::int32_t Result);

// Logs a non-zero result with its name and ends the program under HaltOnError; returns Result.
std::int32_t CheckD3DResult(std::int32_t Result, const AnsiString &Msg);
