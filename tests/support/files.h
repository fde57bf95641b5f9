// Whole files for tests: what a program wrote, and fixtures to write.
#pragma once

#include <filesystem>
#include <string>

namespace support {

// The file's bytes; empty when there is no such file.
std::string ReadFile(const std::filesystem::path &file);
// Writes the bytes, making the folders on the way.
void WriteFile(const std::filesystem::path &file, const std::string &content);

} // namespace support
