/*
 * Starts programs with posix_spawn from Windows command lines and lets callers poll them for their
 * end. CreateProcessA splits the command line with SplitCommandLine and converts each argument and
 * the environment block from code page 932. It starts the program through Spawn and hands out two
 * heap KernelObjects, one for the process and one for the thread, both holding the child's pid.
 * WaitForSingleObject and GetExitCodeProcess reap the child through HasEnded, which keeps the exit
 * code. CloseHandle frees an object.
 */
#include "platform/win32/kernel32_process.h"

#include "platform/win32/cp932.h"
#include "platform/win32/file_names.h"

#include <cerrno>
#include <chrono>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

// What a process or thread handle stands for; the magic tells a live handle from anything else.
struct KernelObject {
  // The value ObjectOf requires in `magic`; CloseHandle clears it before freeing the object.
  static constexpr std::uint32_t kMagic = 0x50524F43;
  std::uint32_t magic = kMagic;
  bool isProcess = false;
  pid_t pid = 0;
  // Set once the child is reaped; a pid can be waited for only once, so later queries read
  // exitCode instead.
  bool ended = false;
  int exitCode = 0;
};

KernelObject *ObjectOf(HANDLE handle) {
  auto *object = static_cast<KernelObject *>(handle);
  return object && object->magic == KernelObject::kMagic ? object : nullptr;
}

// Notes the end of the process when it has come; true once it has.
bool HasEnded(KernelObject &process) {
  if (process.ended)
    return true;
  int status = 0;
  // WNOHANG makes this a poll: 0 means the child still runs.
  pid_t result = waitpid(process.pid, &status, WNOHANG);
  if (result == 0)
    return false;
  // A failed wait (-1) also counts as an end, leaving exitCode at 0.
  process.ended = true;
  if (result == process.pid)
    process.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

// A Windows environment block ("name=value" texts, each ended by a zero byte, the block by
// another) as UTF-8 texts.
std::vector<std::string> EnvironmentOf(const char *block) {
  std::vector<std::string> entries;
  // Each step skips the entry and its zero byte and stops at the empty entry that ends the block.
  // A block starting with a zero byte therefore gives no entries and the child an empty
  // environment.
  for (const char *entry = block; *entry; entry += std::char_traits<char>::length(entry) + 1)
    entries.push_back(win32::Cp932ToUtf8(entry));
  return entries;
}

std::vector<char *> PointersTo(std::vector<std::string> &texts) {
  // The pointers point into the strings' own buffers, so `texts` must outlive them unchanged; the
  // trailing null ends argv or envp.
  std::vector<char *> pointers;
  for (std::string &text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

pid_t Spawn(const std::string &program, std::vector<std::string> &arguments,
            std::vector<std::string> *environment, const char *currentDirectory,
            bool inheritHandles) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!inheritHandles)
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  std::string folder = currentDirectory ? win32::LinuxFileName(currentDirectory) : std::string();
  if (!folder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char *> argv = PointersTo(arguments);
  std::vector<char *> envp = environment ? PointersTo(*environment) : std::vector<char *>();
  char **env = environment ? envp.data() : environ;
  pid_t pid = 0;
  // A name without "/" is looked up in PATH by posix_spawnp; anything else is used as a path.
  bool searchPath = program.find('/') == std::string::npos;
  int error = searchPath ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), env)
                         : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number instead of setting errno; the caller sees only -1.
  return error == 0 ? pid : -1;
}

} // namespace

namespace win32 {

std::vector<std::string> SplitCommandLine(const std::string &commandLine) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (std::size_t i = 0; i < commandLine.size();) {
    char c = commandLine[i];
    // Outside quotes a blank ends the current argument; a run of blanks adds no empty arguments.
    if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument)
        arguments.push_back(std::move(current));
      current.clear();
      inArgument = false;
      ++i;
      continue;
    }
    // Set before the character is handled, so a bare pair of quotes still yields an empty
    // argument: a "" b gives three.
    inArgument = true;
    if (c == '\\') {
      // Backslashes count only before a quote. Three then a quote give one backslash and a literal
      // quote, and the quote is skipped here. Two then a quote give one backslash, and the quote
      // then toggles quoting on the next round. Elsewhere they stay as written.
      std::size_t slashes = commandLine.find_first_not_of('\\', i) - i;
      if (i + slashes < commandLine.size() && commandLine[i + slashes] == '"') {
        current.append(slashes / 2, '\\');
        if (slashes % 2 == 1)
          current += '"';
        i += slashes + (slashes % 2);
      } else {
        current.append(slashes, '\\');
        i += slashes;
      }
      continue;
    }
    if (c == '"') {
      // Inside quotes, a doubled quote is one literal quote.
      if (quoted && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
        current += '"';
        i += 2;
        continue;
      }
      // Any other quote toggles quoting and is dropped: "a b"c is the single argument a bc.
      quoted = !quoted;
      ++i;
      continue;
    }
    current += c;
    ++i;
  }
  if (inArgument)
    arguments.push_back(std::move(current));
  return arguments;
}

} // namespace win32

void GetStartupInfoA(STARTUPINFOA *startupInfo) {
  if (startupInfo)
    *startupInfo = STARTUPINFOA{};
}

BOOL CreateProcessA(const char *applicationName, char *commandLine, SECURITY_ATTRIBUTES *,
                    SECURITY_ATTRIBUTES *, BOOL inheritHandles, DWORD, void *environment,
                    const char *currentDirectory, STARTUPINFOA *,
                    PROCESS_INFORMATION *processInformation) {
  std::vector<std::string> arguments;
  for (const std::string &argument : win32::SplitCommandLine(commandLine ? commandLine : ""))
    arguments.push_back(win32::LinuxFileName(argument));
  std::string program = applicationName     ? win32::LinuxFileName(applicationName)
                        : arguments.empty() ? std::string()
                                            : arguments.front();
  if (program.empty() || !processInformation)
    return FALSE;
  // With an application name and an empty command line the child still gets an argv[0].
  if (arguments.empty())
    arguments.push_back(program);
  std::vector<std::string> environmentTexts;
  if (environment)
    environmentTexts = EnvironmentOf(static_cast<const char *>(environment));
  pid_t pid = Spawn(program, arguments, environment ? &environmentTexts : nullptr, currentDirectory,
                    inheritHandles != FALSE);
  if (pid < 0)
    return FALSE;
  // Both objects live until CloseHandle frees them. The thread object is no process, so waiting on
  // it gives WAIT_FAILED.
  auto *process = new KernelObject;
  process->isProcess = true;
  process->pid = pid;
  auto *thread = new KernelObject;
  thread->pid = pid;
  processInformation->hProcess = process;
  processInformation->hThread = thread;
  processInformation->dwProcessId = static_cast<DWORD>(pid);
  // The thread id repeats the pid; no separate thread is tracked.
  processInformation->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  KernelObject *process = ObjectOf(handle);
  if (!process || !process->isProcess)
    return WAIT_FAILED;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // Polls every 2 ms. A timeout of 0 checks once, and INFINITE never reaches the deadline check.
  while (!HasEnded(*process)) {
    if (milliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline)
      return WAIT_TIMEOUT;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WAIT_OBJECT_0;
}

BOOL GetExitCodeProcess(HANDLE handle, DWORD *exitCode) {
  KernelObject *process = ObjectOf(handle);
  if (!process || !process->isProcess || !exitCode)
    return FALSE;
  *exitCode = HasEnded(*process) ? static_cast<DWORD>(process->exitCode) : STILL_ACTIVE;
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  KernelObject *object = ObjectOf(handle);
  if (!object)
    return FALSE;
  object->magic = 0;
  delete object;
  return TRUE;
}
