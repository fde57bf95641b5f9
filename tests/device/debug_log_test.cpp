/*
 * Checks how DebugLog writes numbered, indented CP932 lines with CRLF endings, and how
 * DebugMessage and DetailedLog gate those lines. It also checks the names D3DErrorName gives
 * result codes, and what CheckD3DResult logs, returns or ends the program with. The last tests
 * check how failed writes surface as EInOutError. Looped cases start a fresh log by removing the
 * file and zeroing LogLineCount.
 */
#include "device/debug_log.h"
#include "platform/d3d9/d3d9.h"
#include "tests/device/device_fixture.h"

#include <fstream>

namespace device_test {
namespace {

using DebugLogTest = DeviceTest;

AnsiString Cp932(const char *utf8) { return win32::Utf8ToCp932(utf8); }

TEST_F(DebugLogTest, WritesNumberedIndentedLinesInCodePage932WithCrLf) {
  DebugLog(Cp932("■起動"));
  DebugLog("");
  LogIndent = 1;
  DebugLog("third");
  // Numbers are padded to five digits, an empty message still takes a line, and LogIndent 1 adds
  // two spaces.
  EXPECT_EQ(LogBytes(), "#00001 | \x81\xA1\x8B\x4E\x93\xAE\r\n"
                        "#00002 | \r\n"
                        "#00003 |   third\r\n");
}

TEST_F(DebugLogTest, LineNumbersGrowPastFiveDigits) {
  DebugLog("w");
  LogLineCount = 99998;
  DebugLog("x");
  DebugLog("y");
  EXPECT_EQ(LogBytes(), "#00001 | w\r\n#99999 | x\r\n#100000 | y\r\n");
}

TEST_F(DebugLogTest, FirstLineOfProcessRecreatesFileLaterLinesAppend) {
  std::ofstream(folder / DebugLogFileName) << "earlier run\r\n";
  DetailedLog = false;
  // With DetailedLog off nothing is written, so the earlier file survives until the first real
  // line replaces it.
  DetailLog("not written");
  EXPECT_EQ(LogBytes(), "earlier run\r\n");
  DebugLog("one");
  DebugLog("two");
  EXPECT_EQ(LogBytes(), "#00001 | one\r\n#00002 | two\r\n");
}

TEST_F(DebugLogTest, OptionsGateDebugAndDetailLines) {
  struct Case {
    bool debugMessage, detailedLog;
    const char *expected;
  } cases[] = {
      {true, true, "#00001 | debug\r\n#00002 | detail\r\n"},
      {true, false, "#00001 | debug\r\n"},
      {false, true, ""},
      {false, false, ""},
  };
  for (const Case &c : cases) {
    std::filesystem::remove(folder / DebugLogFileName);
    LogLineCount = 0;
    // Detail lines need both switches, so with DebugMessage off they stay out even with
    // DetailedLog on.
    SetOptions(false, c.debugMessage, c.detailedLog);
    DebugLog("debug");
    DetailLog("detail");
    EXPECT_EQ(LogBytes(), c.expected) << c.debugMessage << c.detailedLog;
  }
}

TEST_F(DebugLogTest, NamesResultCodesAndShowsOthersInHex) {
  // Some names end in a space, which the exact compare keeps. Unnamed codes print as eight
  // uppercase hex digits, so negative ones such as E_FAIL appear as two's complement.
  struct Case {
    HRESULT code;
    const char *name;
  } cases[] = {
      {D3D_OK, "D3D_OK"},
      {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
      {D3DERR_UNSUPPORTEDCOLOROPERATION, "D3DERR_UNSUPPORTEDCOLOROPERATION "},
      {D3DERR_CONFLICTINGTEXTUREPALETTE, "D3DERR_CONFLICTINGTEXTUREPALETTE "},
      {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
      {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL "},
      {D3DERR_DRIVERINVALIDCALL, "D3DERR_DRIVERINVALIDCALL "},
      {1, "UNKNOWN ERROR ... $00000001"},
      {0x7ABCDEF0, "UNKNOWN ERROR ... $7ABCDEF0"},
      {E_FAIL, "UNKNOWN ERROR ... $80004005"},
      {D3DERR_WASSTILLDRAWING, "UNKNOWN ERROR ... $8876021C"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(D3DErrorName(c.code), c.name);
}

TEST_F(DebugLogTest, CheckD3DResultLogsMessageWithNameAndReturnsItWithoutHalt) {
  // A zero result logs nothing and does not even create the file.
  EXPECT_EQ(CheckD3DResult(0, "never"), 0);
  EXPECT_FALSE(LogExists());
  AnsiString message = Cp932("Direct3DDeviceオブジェクトの生成に失敗しました");
  EXPECT_EQ(CheckD3DResult(D3DERR_INVALIDCALL, message), D3DERR_INVALIDCALL);
  EXPECT_EQ(CheckD3DResult(-5, "x"), -5);
  EXPECT_EQ(LogBytes(), "#00001 | " + message + "(Error Code = D3DERR_INVALIDCALL )\r\n" +
                            "#00002 | x(Error Code = UNKNOWN ERROR ... $FFFFFFFB)\r\n");
}

TEST_F(DebugLogTest, CheckD3DResultEndsProgramWithExitCode1UnderHaltOnError) {
  HaltOnError = true;
  // EXPECT_EXIT runs the call in a child process, whose line reaches the file the parent then
  // reads.
  EXPECT_EXIT(CheckD3DResult(D3DERR_NOTAVAILABLE, "fatal"), testing::ExitedWithCode(1), "");
  EXPECT_EQ(LogBytes(), "#00001 | fatal(Error Code = D3DERR_NOTAVAILABLE)\r\n");
  DebugMessage = false;
  EXPECT_EXIT(CheckD3DResult(1, "unlogged"), testing::ExitedWithCode(1), "");
  EXPECT_EQ(LogBytes(), "#00001 | fatal(Error Code = D3DERR_NOTAVAILABLE)\r\n");
}

TEST_F(DebugLogTest, UnwritableLogStillEndsProgramUnderHaltOnError) {
  SetDebugLogFolder((folder / "missing").string() + "/");
  // A missing folder makes the line fail without using up a number, unlike the full-disk writes
  // below.
  EXPECT_THROW(DebugLog("x"), EInOutError);
  EXPECT_EQ(LogLineCount, 0);
  HaltOnError = true;
  EXPECT_EXIT(CheckD3DResult(1, "fatal"), testing::ExitedWithCode(1), "");
  HaltOnError = false;
  // Without HaltOnError the log failure reaches the caller as EInOutError.
  EXPECT_THROW(CheckD3DResult(1, "passed on"), EInOutError);
}

TEST_F(DebugLogTest, DeletedLogFailsNextLineWithInOutError) {
  DebugLog("first");
  std::filesystem::remove(folder / DebugLogFileName);
  // Only the first line of the process creates the file, so a later line fails once the file is
  // gone.
  EXPECT_THROW(DebugLog("second"), EInOutError);
  EXPECT_FALSE(LogExists());
}

// On a full disk neither the first line (which creates the file) nor a later one (which appends)
// may vanish without a word; a failed write still uses up its line number.
TEST_F(DebugLogTest, LinesThatCannotReachTheDiskRaiseInOutError) {
  // Writes to /dev/full fail for lack of space, both when the first line opens the file and when a
  // later one appends.
  std::filesystem::create_symlink("/dev/full", folder / DebugLogFileName);
  EXPECT_THROW(DebugLog("first"), EInOutError);
  EXPECT_THROW(DebugLog("second"), EInOutError);
  EXPECT_EQ(LogLineCount, 2);
}

} // namespace
} // namespace device_test
