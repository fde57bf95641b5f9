/*
 * Random numbers come from an installed TRandomSource when one is set, else from a Mersenne
 * Twister that Randomize seeds from the steady clock.
 */
#include "platform/vcl/system.h"

#include <cfenv>
#include <chrono>
#include <random>

namespace {

class TStandardRandom final : public TRandomSource {
public:
  void Seed(std::uint64_t seed) { engine_.seed(seed); }
  std::int32_t Next(std::int32_t range) override {
    return std::uniform_int_distribution<std::int32_t>(0, range - 1)(engine_);
  }

private:
  // Until Randomize, the engine keeps its default seed, so its sequence repeats from run to run.
  std::mt19937_64 engine_;
};

TStandardRandom StandardRandom;
TRandomSource *InstalledSource = nullptr;

} // namespace

void Randomize() {
  StandardRandom.Seed(
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

std::int32_t Random(std::int32_t range) {
  // A range of 0 or less yields 0 without consulting any source, so Next always gets a range of at
  // least 1.
  if (range <= 0)
    return 0;
  TRandomSource &source = InstalledSource ? *InstalledSource : StandardRandom;
  return source.Next(range);
}

void SetRandomSource(TRandomSource *source) { InstalledSource = source; }

void MaskFloatingPointExceptions() {
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetenv(FE_DFL_ENV);
}
