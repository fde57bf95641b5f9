#include "platform/win32/kernel32.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace {

// Sets or clears environment variables for one test and puts them back afterwards.
class ScopedEnvironment {
public:
  void Set(const char *name, const char *value) {
    // Only the first Set of a name saves the old value, so the destructor restores what was there
    // before the scope and not a value from an earlier Set.
    if (!saved_.count(name)) {
      const char *old = std::getenv(name);
      // nullopt records that the variable was absent, so the destructor unsets it instead of
      // setting it to an empty string.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnvironment() {
    for (auto &[name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

private:
  std::map<std::string, std::optional<std::string>> saved_;
};

std::string WindowsFolder() {
  char buffer[MAX_PATH];
  // The string is built from the returned length, not read up to a null.
  UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
  return std::string(buffer, length);
}

} // namespace

TEST(GetWindowsDirectoryA, FollowsWindirThenDataHomeThenHome) {
  std::filesystem::path temp = support::FreshFolder("kernel32_test");
  std::string home = (temp / "home").string();
  std::string dataHome = (temp / "data").string();
  // The cases trace the order. An absolute WINDIR wins and loses a trailing slash (/tmp/win/ gives
  // /tmp/win). A relative WINDIR is passed over like a missing one. Next comes an absolute
  // XDG_DATA_HOME, and last HOME's .local/share, with a relative XDG_DATA_HOME ignored.
  struct Case {
    const char *windir;
    const char *dataHome;
    std::string expected;
  } cases[] = {
      {"/tmp/win", dataHome.c_str(), "/tmp/win"},
      {"/tmp/win/", nullptr, "/tmp/win"},
      {"relative/win", dataHome.c_str(), dataHome + "/SayloomLumivane/Windows"},
      {nullptr, dataHome.c_str(), dataHome + "/SayloomLumivane/Windows"},
      {nullptr, "relative", home + "/.local/share/SayloomLumivane/Windows"},
      {nullptr, nullptr, home + "/.local/share/SayloomLumivane/Windows"},
  };
  for (const Case &c : cases) {
    // A fresh scope on each pass restores the variables before the next case sets them.
    ScopedEnvironment environment;
    environment.Set("HOME", home.c_str());
    environment.Set("WINDIR", c.windir);
    environment.Set("XDG_DATA_HOME", c.dataHome);
    EXPECT_EQ(WindowsFolder(), c.expected) << (c.windir ? c.windir : "(no WINDIR)");
  }
  // The folder under HOME must exist after the cases that chose it, so the lookup creates it.
  EXPECT_TRUE(std::filesystem::is_directory(home + "/.local/share/SayloomLumivane/Windows"));
}

TEST(GetWindowsDirectoryA, AsksForMoreRoomWithoutWritingWhenTheBufferIsShort) {
  ScopedEnvironment environment;
  environment.Set("WINDIR", "/tmp/windows");
  char buffer[4] = {'x', 'x', 'x', 'x'};
  // 13 is the 12 characters of /tmp/windows plus one for the null, and a buffer that is too small
  // stays untouched.
  EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), 13u);
  EXPECT_EQ(buffer[0], 'x');
  // A null buffer with size zero only asks for the size needed.
  EXPECT_EQ(GetWindowsDirectoryA(nullptr, 0), 13u);
}

TEST(WindowsFolder, IsWholeWhenLongerThanMaxPath) {
  ScopedEnvironment environment;
  // The path is 5 + 200 + 1 + 200 = 406 characters, beyond MAX_PATH, so a fixed buffer of that
  // size could not hold it.
  std::string longFolder = "/tmp/" + std::string(200, 'a') + "/" + std::string(200, 'b');
  environment.Set("WINDIR", longFolder.c_str());
  EXPECT_EQ(win32::WindowsFolder(), longFolder);
  // A shorter folder after a long one must come back as it is, with nothing left over from the
  // earlier result.
  environment.Set("WINDIR", "/tmp/windows");
  EXPECT_EQ(win32::WindowsFolder(), "/tmp/windows");
}

TEST(ProgramFolder, IsTheRunningProgramsFolderWithATrailingDelimiter) {
  std::string folder = win32::ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  // Joining the folder and ProgramPath's file name must give ProgramPath back, so the folder ends
  // exactly at the last delimiter.
  EXPECT_EQ(folder + std::filesystem::path(win32::ProgramPath()).filename().string(),
            win32::ProgramPath());
  EXPECT_TRUE(std::filesystem::exists(win32::ProgramPath()));
}

TEST(Sleep, GoesThroughTheHookWhenOneIsSet) {
  DWORD slept = 0;
  // The hook receives each Sleep's milliseconds instead of a real wait: 22 + 3 = 25.
  win32::SetSleepHook([&](DWORD milliseconds) { slept += milliseconds; });
  Sleep(22);
  Sleep(3);
  // Cleared so that later Sleep calls in the run do not reach this lambda, whose captured variable
  // goes out of scope.
  win32::SetSleepHook(nullptr);
  EXPECT_EQ(slept, 25u);
}
