#include "tests/support/files.h"

#include <fstream>
#include <sstream>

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

} // namespace support
