// Writes the seed corpus of the record.dat fuzzer into the folder given as its argument: a
// registered digest file and records of the earlier 408-byte layout.
#include "settings/pass_word_record.h"
#include "settings/user_data_files.h"
#include "tests/support/files.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string Record408(const std::string &text, std::int32_t shift) {
  std::string bytes;
  auto put = [&](std::int32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i)));
  };
  for (std::size_t i = 0; i < 100; ++i)
    put((i < text.size() ? static_cast<unsigned char>(text[i]) : 0) + shift + PassAddend);
  put(static_cast<std::int32_t>(text.size()));
  put(shift);
  return bytes;
}

} // namespace

int main(int argc, char **argv) {
  const std::filesystem::path folder = support::SeedFolder(argc, argv);
  const std::filesystem::path windows = folder / "registration" / "Windows";
  setenv("WINDIR", windows.c_str(), 1);
  SavePassWordRecord("Ab3#x");
  std::filesystem::rename(DataFolder() + "/" + PassWordFileName, folder / "digest.dat");
  std::filesystem::remove_all(folder / "registration");

  support::WriteFile(folder / "record408_5.dat", Record408("Ab3#x", 42));
  support::WriteFile(folder / "record408_100.dat", Record408(std::string(100, '~'), 99));
  support::WriteFile(folder / "record408_none.dat", Record408("", 7));
  return 0;
}
