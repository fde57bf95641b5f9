// The kernel32 process calls the system makes: starting a program with a command line and
// polling it for its end. The command line is split into arguments by the Windows rules and the
// program is started with that argument vector; no shell is involved.
#pragma once

#include "platform/win32/windows_types.h"

#include <string>
#include <vector>

using HANDLE = void *;

constexpr DWORD CREATE_DEFAULT_ERROR_MODE = 0x04000000;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD STILL_ACTIVE = 259;

struct STARTUPINFOA {
  DWORD cb = sizeof(STARTUPINFOA);
  char *lpReserved = nullptr;
  char *lpDesktop = nullptr;
  char *lpTitle = nullptr;
  DWORD dwX = 0;
  DWORD dwY = 0;
  DWORD dwXSize = 0;
  DWORD dwYSize = 0;
  DWORD dwFlags = 0;
  WORD wShowWindow = 0;
};

struct PROCESS_INFORMATION {
  HANDLE hProcess = nullptr;
  HANDLE hThread = nullptr;
  DWORD dwProcessId = 0;
  DWORD dwThreadId = 0;
};

struct SECURITY_ATTRIBUTES;

// What this process was started with; nothing of it is used on Linux.
void GetStartupInfoA(STARTUPINFOA *startupInfo);

// Starts `applicationName`, or when that is null the first argument of `commandLine` (a path, or
// a name looked up in PATH), with the arguments of `commandLine` (code page 932; blanks separate
// them, double quotes group them, backslashes escape a quote). Null environment and folder are
// this process's own. Without `inheritHandles` the new program gets only the standard streams.
// FALSE when the program cannot be started.
BOOL CreateProcessA(const char *applicationName, char *commandLine,
                    SECURITY_ATTRIBUTES *processAttributes, SECURITY_ATTRIBUTES *threadAttributes,
                    BOOL inheritHandles, DWORD creationFlags, void *environment,
                    const char *currentDirectory, STARTUPINFOA *startupInfo,
                    PROCESS_INFORMATION *processInformation);

// Waits up to `milliseconds` for a process to end: WAIT_OBJECT_0 once it has, WAIT_TIMEOUT while
// it runs, WAIT_FAILED for a handle that is no process.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// STILL_ACTIVE while the process runs, then its exit code.
BOOL GetExitCodeProcess(HANDLE process, DWORD *exitCode);
BOOL CloseHandle(HANDLE handle);

namespace win32 {

// The arguments of a Windows command line.
std::vector<std::string> SplitCommandLine(const std::string &commandLine);

} // namespace win32
