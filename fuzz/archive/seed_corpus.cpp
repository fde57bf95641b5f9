// Writes the seed corpus of the archive fuzzer into the folder given as its argument: stored and
// packed archives of several entries, multi-block packing and the hand-coded pair table, and
// packed bytes on their own behind their expanded size.
#include "tests/support/files.h"
#include "tools/vla_writer/vla_writer.h"

#include <filesystem>
#include <string>

namespace {

using vla_writer::Bytes;

Bytes Picture(std::size_t size) {
  Bytes picture(size, 0xFF);
  for (std::size_t i = 0; i < size; i += 7)
    picture[i] = static_cast<std::uint8_t>(i / 7);
  return picture;
}

} // namespace

int main(int argc, char **argv) {
  const std::filesystem::path folder = support::SeedFolder(argc, argv);
  const std::vector<vla_writer::Entry> entries = {
      {"Flickett.bmp", Picture(600)}, {"HIKARI1.bmp", Picture(300)}, {"empty", {}}};
  support::WriteFile(folder / "stored.vla", vla_writer::WriteArchive(entries, false));
  support::WriteFile(folder / "packed.vla", vla_writer::WriteArchive(entries, true));
  support::WriteFile(folder / "no_entries.vla", vla_writer::WriteArchive({}, true));

  Bytes large = Picture(3000);
  support::WriteFile(
      folder / "blocks.vla",
      vla_writer::LayOutArchive(vla_writer::kPackedFlag,
                                {{"flickett.bmp", vla_writer::PackBytePairs(large, 512),
                                  static_cast<std::uint32_t>(large.size())}}));

  // Only code 200 is a pair (65, 66); the packed bytes spell "ABABC".
  Bytes table = {255, 128, 198, 65, 66, 182, 3, 0, 0, 0, 200, 200, 67};
  support::WriteFile(
      folder / "pair_table.vla",
      vla_writer::LayOutArchive(vla_writer::kPackedFlag, {{"Flickett.bmp", table, 5}}));

  Bytes expandPicture = {0xB8, 0x0B, 0, 0}; // 3000
  Bytes packedPicture = vla_writer::PackBytePairs(large, 1024);
  expandPicture.insert(expandPicture.end(), packedPicture.begin(), packedPicture.end());
  support::WriteFile(folder / "picture.bpe", expandPicture);
  Bytes expandTable = {5, 0, 0, 0};
  expandTable.insert(expandTable.end(), table.begin(), table.end());
  support::WriteFile(folder / "pair_table.bpe", expandTable);
  return 0;
}
