// The time of one PassWordMatches against a registered record.dat, in its three ways: a digest
// computed (typed text of the stored length, not asked just before), the same question again
// (cache), and a text of another length. Run with --benchmark_repetitions=10 to get medians.
#include "settings/pass_word_record.h"
#include "settings/user_data_files.h"
#include "tests/support/files.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

TStoredPassWord RegisteredPassWord() {
  static const TStoredPassWord stored = [] {
    setenv("WINDIR", (support::FreshFolder("password_bench") / "Windows").c_str(), 1);
    SavePassWordRecord("Ab3#x");
    return LoadPassWordRecord(DataFolder() + "/" + PassWordFileName);
  }();
  return stored;
}

void BM_PassWordMatchesComputingADigest(benchmark::State &state) {
  TStoredPassWord stored = RegisteredPassWord();
  const AnsiString typed[] = {"Ab3#y", "Ab3#z"};
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PassWordMatches(stored, typed[next]));
    next ^= 1;
  }
}
BENCHMARK(BM_PassWordMatchesComputingADigest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PassWordMatchesFromTheCache(benchmark::State &state) {
  TStoredPassWord stored = RegisteredPassWord();
  PassWordMatches(stored, "Ab3#x");
  for (auto _ : state)
    benchmark::DoNotOptimize(PassWordMatches(stored, "Ab3#x"));
}
BENCHMARK(BM_PassWordMatchesFromTheCache);

void BM_PassWordMatchesWithAnotherLength(benchmark::State &state) {
  TStoredPassWord stored = RegisteredPassWord();
  for (auto _ : state)
    benchmark::DoNotOptimize(PassWordMatches(stored, "Ab3#"));
}
BENCHMARK(BM_PassWordMatchesWithAnotherLength);

} // namespace

BENCHMARK_MAIN();
