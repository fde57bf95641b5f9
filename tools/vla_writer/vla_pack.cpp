// vla_pack [--stored] ARCHIVE FILE...
// Writes ARCHIVE holding each FILE as an entry named by the file's name (in code page 932),
// packed with byte pair encoding unless --stored is given.
#include "platform/win32/cp932.h"
#include "tools/vla_writer/vla_writer.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened throws, and main reports it.
vla_writer::Bytes ReadFile(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Any existing file is truncated; the stream is checked once after writing, so a failed open and a
// failed write both throw.
void WriteFile(const std::filesystem::path &path, const vla_writer::Bytes &bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char *>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!file)
    throw std::runtime_error("cannot write " + path.string());
}

// The id is the bare file name with its folders dropped. It must stay below kIdSize bytes so its
// terminating NUL still fits the 256-byte field.
vla_writer::Entry EntryOf(const std::filesystem::path &path) {
  std::string name = path.filename().string();
  if (!win32::FitsCp932(name))
    throw std::runtime_error("the name " + name + " has characters code page 932 cannot hold");
  std::string id = win32::Utf8ToCp932(name);
  if (id.size() >= vla_writer::kIdSize)
    throw std::runtime_error("the name " + name + " is longer than 255 bytes");
  return {id, ReadFile(path)};
}

} // namespace

int main(int argc, char **argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  bool packed = true;
  // --stored is recognised only as the first argument; anywhere else it is taken as a file name.
  if (!arguments.empty() && arguments.front() == "--stored") {
    packed = false;
    arguments.erase(arguments.begin());
  }
  if (arguments.size() < 2) {
    std::cerr << "usage: vla_pack [--stored] ARCHIVE FILE...\n";
    return 2;
  }
  try {
    std::vector<vla_writer::Entry> entries;
    // Entries keep command-line order, and every file is read before the archive is opened, so a
    // bad name or unreadable file leaves any existing archive untouched.
    for (auto file = arguments.begin() + 1; file != arguments.end(); ++file)
      entries.push_back(EntryOf(*file));
    WriteFile(arguments.front(), vla_writer::WriteArchive(entries, packed));
  } catch (const std::exception &error) {
    std::cerr << "vla_pack: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
