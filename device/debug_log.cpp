#include "device/debug_log.h"

#include "platform/d3d9/d3d9.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/sysutils.h"
#include "platform/vcl/text_files.h"
#include "platform/win32/kernel32.h"

#include <cstdio>

bool HaltOnError = true;
bool DebugMessage = true;
bool DetailedLog = true;
std::int32_t LogIndent = 0;
std::int32_t LogLineCount = 0;

namespace {

AnsiString logFolder;

struct NamedResult {
  HRESULT Code;
  const char *Name;
};

// A trailing space belongs to some names; it shows in the log before the closing bracket.
constexpr NamedResult kResultNames[] = {
    {D3D_OK, "D3D_OK"},
    {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
    {D3DERR_WRONGTEXTUREFORMAT, "D3DERR_WRONGTEXTUREFORMAT"},
    {D3DERR_UNSUPPORTEDCOLOROPERATION, "D3DERR_UNSUPPORTEDCOLOROPERATION "},
    {D3DERR_UNSUPPORTEDCOLORARG, "D3DERR_UNSUPPORTEDCOLORARG "},
    {D3DERR_UNSUPPORTEDALPHAOPERATION, "D3DERR_UNSUPPORTEDALPHAOPERATION "},
    {D3DERR_UNSUPPORTEDALPHAARG, "D3DERR_UNSUPPORTEDALPHAARG "},
    {D3DERR_TOOMANYOPERATIONS, "D3DERR_TOOMANYOPERATIONS "},
    {D3DERR_CONFLICTINGTEXTUREFILTER, "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {D3DERR_UNSUPPORTEDFACTORVALUE, "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {D3DERR_CONFLICTINGRENDERSTATE, "D3DERR_CONFLICTINGRENDERSTATE"},
    {D3DERR_UNSUPPORTEDTEXTUREFILTER, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {D3DERR_CONFLICTINGTEXTUREPALETTE, "D3DERR_CONFLICTINGTEXTUREPALETTE "},
    {D3DERR_DRIVERINTERNALERROR, "D3DERR_DRIVERINTERNALERROR "},
    {D3DERR_NOTFOUND, "D3DERR_NOTFOUND"},
    {D3DERR_MOREDATA, "D3DERR_MOREDATA"},
    {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
    {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
    {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
    {D3DERR_INVALIDDEVICE, "D3DERR_INVALIDDEVICE "},
    {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL "},
    {D3DERR_DRIVERINVALIDCALL, "D3DERR_DRIVERINVALIDCALL "},
};

AnsiString FormatLine(std::int32_t lineNumber, const AnsiString &message) {
  char number[16];
  std::snprintf(number, sizeof number, "#%.5d | ", lineNumber);
  AnsiString line = number;
  for (std::int32_t level = 0; level < LogIndent; ++level)
    line += "  ";
  return line + message + "\r\n";
}

// The first line of a process recreates the file; later lines append to it, so it must still
// be there.
void OpenLog(TextFile &log) {
  AssignFile(log, DebugLogPath());
  if (LogLineCount == 0)
    Rewrite(log);
  else
    Append(log);
}

} // namespace

void SetDebugLogFolder(const AnsiString &folder) { logFolder = folder; }

AnsiString DebugLogPath() {
  AnsiString folder = logFolder.empty() ? win32::ProgramFolder() : logFolder;
  return IncludeTrailingPathDelimiter(folder) + DebugLogFileName;
}

void DebugLog(const AnsiString &Msg) {
  if (!DebugMessage)
    return;
  TextFile log;
  OpenLog(log);
  ++LogLineCount;
  // The line is on disk when the call returns, or its failure is raised.
  Write(log, FormatLine(LogLineCount, Msg));
  Flush(log);
  CloseFile(log);
}

void DetailLog(const AnsiString &Msg) {
  if (DetailedLog)
    DebugLog(Msg);
}

AnsiString D3DErrorName(std::int32_t Result) {
  for (const NamedResult &named : kResultNames)
    if (named.Code == Result)
      return named.Name;
  char unknown[32];
  std::snprintf(unknown, sizeof unknown, "UNKNOWN ERROR ... $%.8X",
                static_cast<std::uint32_t>(Result));
  return unknown;
}

namespace {

bool halting = false;

// A fatal failure ends the program with exit code 1. The end frees the forms, and with them the
// device component, whose own reports must not start a second end inside the first.
void HaltOnFailure() {
  if (halting)
    return;
  halting = true;
  Halt(1);
}

} // namespace

std::int32_t CheckD3DResult(std::int32_t Result, const AnsiString &Msg) {
  if (Result == 0)
    return 0;
  // An unwritable log must not keep a fatal failure from ending the program.
  try {
    DebugLog(Msg + "(Error Code = " + D3DErrorName(Result) + ")");
  } catch (const EInOutError &) {
    if (HaltOnError)
      HaltOnFailure();
    throw;
  }
  if (HaltOnError)
    HaltOnFailure();
  return Result;
}
