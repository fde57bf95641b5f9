// What start-up pays for the firefly pictures (two entries of the shipped archive, file opened
// and closed each time), and the expansion speed on a large packed entry in memory.
#include "archive/vla_archive.h"

#include "tools/vla_writer/vla_writer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

namespace {

void ShippedFireflyPictures(benchmark::State &state) {
  const char *dist = std::getenv("SAYLOOM_DIST_DIR");
  const AnsiString archive =
      AnsiString(dist ? dist : "build/dist") + "/SayloomLumivaneSaverData/sayloom.vla";
  for (auto _ : state) {
    benchmark::DoNotOptimize(VLALoadFileEntry(archive, "Flickett.bmp"));
    benchmark::DoNotOptimize(VLALoadFileEntry(archive, "Hikari1.bmp"));
  }
}
BENCHMARK(ShippedFireflyPictures);

vla_writer::Bytes PictureLike(std::size_t size) {
  std::mt19937 random(3);
  vla_writer::Bytes picture(size, 0xFF);
  for (std::size_t i = 0; i < size; i += 1 + random() % 9)
    picture[i] = static_cast<std::uint8_t>(random() % 6);
  return picture;
}

void PackedEntryOf(benchmark::State &state) {
  const vla_writer::Bytes contents = PictureLike(static_cast<std::size_t>(state.range(0)));
  const vla_writer::Bytes archive = vla_writer::WriteArchive({{"entry", contents}}, true);
  TMemoryStream source;
  source.WriteBuffer(archive.data(), static_cast<std::int64_t>(archive.size()));
  for (auto _ : state) {
    source.SetPosition(0);
    benchmark::DoNotOptimize(VLALoadEntry(source, "ENTRY"));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.counters["ratio"] = double(archive.size()) / double(contents.size());
}
BENCHMARK(PackedEntryOf)->Arg(64 << 10)->Arg(1 << 20);

} // namespace

BENCHMARK_MAIN();
