#include "tests/support/files.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace support {

std::string ReadFile(const std::filesystem::path &file) {
  std::ifstream stream(file, std::ios::binary);
  std::stringstream content;
  content << stream.rdbuf();
  return content.str();
}

void WriteFile(const std::filesystem::path &file, const std::string &content) {
  if (file.has_parent_path())
    std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

void WriteFile(const std::filesystem::path &file, const std::vector<std::uint8_t> &content) {
  WriteFile(file, std::string(content.begin(), content.end()));
}

std::filesystem::path FreshFolder(const std::string &name) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

namespace {

constexpr const char *SharedFolderVariable = "SAYLOOM_TEST_SHARED_FOLDER";

} // namespace

std::filesystem::path FolderSharedWithDeathTests(const std::string &name) {
  if (const char *inherited = std::getenv(SharedFolderVariable))
    return inherited;
  const std::filesystem::path folder = FreshFolder(name);
  ::setenv(SharedFolderVariable, folder.c_str(), 1);
  return folder;
}

void EndFolderSharing() { ::unsetenv(SharedFolderVariable); }

std::filesystem::path SeedFolder(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: " << std::filesystem::path(argv[0]).filename().string() << " FOLDER\n";
    std::exit(2);
  }
  return argv[1];
}

} // namespace support
