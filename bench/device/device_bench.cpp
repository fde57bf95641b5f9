// Run with QT_QPA_PLATFORM=offscreen (the device component sits on a form).
#include "device/bmp_loader.h"
#include "device/texture.h"
#include "device/zq_vexel.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/jpeg.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/jpeg_builder.h"
#include "tests/support/memory_stream.h"
#include "tests/support/vexel_form.h"

#include <benchmark/benchmark.h>

namespace {

support::Bytes Picture(int width, int height) {
  support::BmpPicture picture{width, height, 24, {}, {}};
  for (int i = 0; i < width * height; ++i)
    picture.pixels.push_back(static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF);
  return support::BuildBmp(picture);
}

// The 800 x 600 background at 24 bits into an A8R8G8B8 surface.
void BM_LoadBackgroundPicture(benchmark::State &state) {
  support::Bytes bmp = Picture(800, 600);
  std::vector<std::uint32_t> surface(1024 * 1024);
  D3DLOCKED_RECT locked{1024 * 4, surface.data()};
  D3DSURFACE_DESC desc;
  desc.Format = D3DFMT_A8R8G8B8;
  TMemoryStream stream;
  stream.WriteBuffer(bmp.data(), static_cast<std::int64_t>(bmp.size()));
  for (auto _ : state) {
    stream.SetPosition(0);
    LoadBMPToRect(locked, RECT{0, 0, 1024, 1024}, desc, stream);
    benchmark::DoNotOptimize(surface.data());
  }
  state.SetItemsProcessed(state.iterations() * 800 * 600);
}
BENCHMARK(BM_LoadBackgroundPicture);

// A progressive background picture of (side, scans): libjpeg's own 10 scans, decoded whole, or
// its last scan (a refinement of every coefficient, the costliest kind) repeated to very many,
// which the JPEG loader gives up at its scan limit. Compare the two of one size in one run.
void BM_LoadProgressivePicture(benchmark::State &state) {
  const int side = static_cast<int>(state.range(0));
  std::vector<std::uint8_t> jpeg =
      support::ProgressiveWithScans(side, side, static_cast<int>(state.range(1)));
  for (auto _ : state) {
    TMemoryStream stream = support::StreamOf(jpeg);
    TJPEGImage picture;
    try {
      picture.LoadFromStream(stream);
      picture.DIBNeeded();
    } catch (const EJPEG &) {
    }
    benchmark::DoNotOptimize(picture.Width());
  }
}
BENCHMARK(BM_LoadProgressivePicture)
    ->Args({4096, 10})
    ->Args({4096, 100000})
    ->Args({8192, 10})
    ->Args({8192, 10000})
    ->Unit(benchmark::kMillisecond);

// A device component on a form, with the saver's debug options, for the texture benchmarks.
struct Device {
  Device() : made(support::MakeVexelForm(64, 64, {zqoHaltOnError, zqoDebugMessage})) {}
  ~Device() { made.form->Free(); }
  vcl::ApplicationScope application;
  support::VexelForm made;
  TZQVexel *vexel = made.vexel;
};

void BM_FillNewTexture(benchmark::State &state) {
  Device device;
  TZQTexture texture(device.vexel, AlphaTextureFormats, 0, D3DPOOL_MANAGED, 1, "");
  UINT side = static_cast<UINT>(state.range(0));
  texture.SetSize(side, side);
  for (auto _ : state)
    texture.Fill(RECT{0, 0, static_cast<LONG>(side), static_cast<LONG>(side)}, 0x00000000, false);
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_FillNewTexture)->Arg(64)->Arg(1024);

void BM_ColorKeyFireflyPicture(benchmark::State &state) {
  Device device;
  TZQTexture texture(device.vexel, AlphaTextureFormats, 0, D3DPOOL_MANAGED, 1, "");
  texture.SetSize(64, 64);
  for (auto _ : state)
    texture.SetColorKey(RECT{0, 0, 64, 64}, 0xFFFFFFFF);
  state.SetItemsProcessed(state.iterations() * 64 * 64);
}
BENCHMARK(BM_ColorKeyFireflyPicture);

} // namespace

BENCHMARK_MAIN();
