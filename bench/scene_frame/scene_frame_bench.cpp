// Draws the saver's typical frame through TPVScene on the software device, once on each pixel
// kernel path this build has, and the same frame with pixman, the runs interleaved at random;
// prints the minimum and median milliseconds per frame of each and their ratios to pixman.
// The frame is the same every time, which the device would not draw again: each is drawn whole.
#include "bench/scene_frame/pixman_frame.h"
#include "bench/scene_frame/typical_frame.h"
#include "device/pixel_format.h"
#include "device/texture.h"
#include "device/zq_vexel.h"
#include "platform/d3d9/adapter_settings.h"
#include "platform/d3d9/pixel_kernels.h"
#include "platform/vcl/forms.h"
#include "scene/scene.h"
#include "tests/support/vexel_form.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Blend mode 2, as the saver queues every quad.
constexpr std::int32_t AlphaBlend = 2;

// SceneFrame owns the form-made device, a TPVScene on it, one texture per Picture and the list of
// quads. Draw queues each quad as a sprite between BeginScene and EndScene and renders them
// together.
class SceneFrame {
public:
  SceneFrame() {
    const support::VexelForm made = support::MakeVexelForm(bench::ScreenWidth, bench::ScreenHeight);
    Form = made.form;
    Vexel = made.vexel;
    Scene = std::make_unique<TPVScene>(Vexel, "");
    for (int i = 0; i < static_cast<int>(bench::Picture::Count); ++i)
      Textures[i] = MakeTexture(static_cast<bench::Picture>(i));
    Quads = bench::TypicalFrame();
  }

  // The textures and the scene are made on Vexel, which the form owns, so they are released before
  // the form is freed.
  ~SceneFrame() {
    for (auto &texture : Textures)
      texture.reset();
    Scene.reset();
    Form->Free();
  }

  SceneFrame(const SceneFrame &) = delete;
  SceneFrame &operator=(const SceneFrame &) = delete;

  void Draw() {
    IDirect3DDevice9 *device = Vexel->Device;
    device->BeginScene();
    // Each frame starts from opaque black, just as the pixman reference fills its target first.
    Scene->Clear(D3DCLEAR_TARGET, ARGB(255, 0, 0, 0), 1.0f, 0);
    for (const bench::Quad &quad : Quads) {
      TZQTexture *texture = Textures[static_cast<int>(quad.Source)].get();
      const auto corners = Corners(*texture, quad.Color);
      Scene->AddSprite(Vec2(static_cast<float>(quad.X), static_cast<float>(quad.Y)), corners,
                       texture, AlphaBlend, false, true, 0);
    }
    Scene->Render(nullptr);
    device->EndScene();
  }

private:
  // The texture is sized to the picture and locked whole, and each straight ARGB pixel is
  // converted to the texture's own format. If the lock fails, the texture is returned without its
  // pixels.
  std::unique_ptr<TZQTexture> MakeTexture(bench::Picture picture) {
    const bench::PictureSize size = bench::SizeOf(picture);
    auto texture =
        std::make_unique<TZQTexture>(Vexel, AlphaTextureFormats, 0, D3DPOOL_MANAGED, 1, "");
    texture->SetSize(size.Width, size.Height);
    const std::vector<std::uint32_t> pixels = bench::PixelsOf(picture);
    D3DLOCKED_RECT locked{};
    const RECT whole = {0, 0, size.Width, size.Height};
    if (texture->LockRect(0, whole, 0, locked) == D3D_OK) {
      for (int y = 0; y < size.Height; ++y) {
        // Rows are addressed by the locked Pitch, which may be wider than the picture's width
        // times 4.
        auto *row = reinterpret_cast<std::uint32_t *>(
            static_cast<char *>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch);
        for (int x = 0; x < size.Width; ++x)
          row[x] =
              ARGBToPixel(pixels[static_cast<std::size_t>(y) * size.Width + x], texture->Format);
      }
      texture->UnlockRect();
    }
    return texture;
  }

  // The corners run top-left, top-right, bottom-left, bottom-right. Texture coordinates go from 0
  // to the texture's U and V, and every vertex carries the quad's colour.
  static std::array<TPVVertex, 4> Corners(const TZQTexture &texture, D3DCOLOR color) {
    const float width = static_cast<float>(texture.Width);
    const float height = static_cast<float>(texture.Height);
    return {PVVertex(0, 0, color, 0, 0), PVVertex(width, 0, color, texture.U, 0),
            PVVertex(0, height, color, 0, texture.V),
            PVVertex(width, height, color, texture.U, texture.V)};
  }

  TForm *Form;
  TZQVexel *Vexel; // owned by the form
  std::unique_ptr<TPVScene> Scene;
  std::array<std::unique_ptr<TZQTexture>, static_cast<int>(bench::Picture::Count)> Textures;
  std::vector<bench::Quad> Quads;
};

// Both are set in main before any benchmark runs, and they point at objects that live until main
// returns.
SceneFrame *OurFrame = nullptr;
bench::PixmanFrame *ReferenceFrame = nullptr;

// Runs are interleaved at random, so each run selects its own kernel path before drawing. Reuse is
// switched off so that every pass draws the identical frame in full.
void BM_SceneFrame(benchmark::State &state, const d3d9::PixelKernels *kernels) {
  d3d9::UseKernels(*kernels);
  d3d9::Settings().reuseRepeatedOpening = false;
  for (auto _ : state)
    OurFrame->Draw();
}

void BM_PixmanFrame(benchmark::State &state) {
  for (auto _ : state)
    ReferenceFrame->Draw();
}

// Keeps every repetition's time of each benchmark while printing as usual.
class RepetitionReporter : public benchmark::ConsoleReporter {
public:
  // Only per-repetition runs are kept, not the mean, median or stddev aggregates, so 25
  // repetitions give 25 times. Each time is the real time per iteration in the benchmark's unit,
  // milliseconds here, filed under the benchmark's function name.
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Iteration)
        Ms[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
    ConsoleReporter::ReportRuns(runs);
  }

  std::map<std::string, std::vector<double>> Ms;
};

struct Figures {
  double Min = 0;
  double Median = 0;
};

// The vector arrives by value, so sorting it leaves the reporter's own times in their original
// order. An empty vector gives zeros, which main treats as no result.
Figures FiguresOf(std::vector<double> ms) {
  if (ms.empty())
    return {};
  std::sort(ms.begin(), ms.end());
  std::size_t middle = ms.size() / 2;
  // With an even count the two middle values are averaged: {1, 2, 3, 4} gives middle 2 and a
  // median of (2 + 3) / 2 = 2.5. With {1, 2, 3, 4, 5} the median is ms[2] = 3.
  double median = ms.size() % 2 ? ms[middle] : (ms[middle - 1] + ms[middle]) / 2;
  return {ms.front(), median};
}

} // namespace

int main(int argc, char **argv) {
  // The device's form needs no screen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The paths and pixman take turns, so that a change in the machine's load falls on all alike.
  std::vector<char *> arguments(argv, argv + argc);
  // The flag goes in just after the program name. The string must outlive arguments, because only
  // its data() pointer is stored there.
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleave.data());
  int count = static_cast<int>(arguments.size());
  // Initialize removes the flags it recognises and updates count, so ApplicationScope receives
  // only what remains.
  benchmark::Initialize(&count, arguments.data());
  vcl::ApplicationScope application(count, arguments.data());
  SceneFrame ours;
  bench::PixmanFrame reference;
  OurFrame = &ours;
  ReferenceFrame = &reference;

  // Each kernel path gets one benchmark named BM_SceneFrame/ followed by its name, the same key
  // used below to look up its times. Each has 25 repetitions of at least 0.05 seconds each.
  for (const d3d9::PixelKernels *kernels : d3d9::KernelPaths())
    benchmark::RegisterBenchmark((std::string("BM_SceneFrame/") + kernels->name).c_str(),
                                 BM_SceneFrame, kernels)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(25)
        ->MinTime(0.05);
  benchmark::RegisterBenchmark("BM_PixmanFrame", BM_PixmanFrame)
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(25)
      ->MinTime(0.05);

  RepetitionReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // operator[] yields an empty vector for a benchmark that did not run, for example one excluded
  // by a filter. That gives zero figures, and the table is skipped rather than dividing by zero.
  const Figures pixman = FiguresOf(reporter.Ms["BM_PixmanFrame"]);
  if (pixman.Min > 0) {
    std::printf(
        "\nms per frame                   min     median   min / pixman  median / pixman\n");
    std::printf("%-28s %7.3f  %7.3f\n", "pixman", pixman.Min, pixman.Median);
    for (const d3d9::PixelKernels *kernels : d3d9::KernelPaths()) {
      const Figures path = FiguresOf(reporter.Ms[std::string("BM_SceneFrame/") + kernels->name]);
      // The ratio columns divide by pixman's figures: a path minimum of 3.0 ms against pixman's
      // 1.5 ms prints 2.00.
      if (path.Min > 0)
        std::printf("%-28s %7.3f  %7.3f  %12.2f  %15.2f\n",
                    (std::string("software device, ") + kernels->name).c_str(), path.Min,
                    path.Median, path.Min / pixman.Min, path.Median / pixman.Median);
    }
  }
  benchmark::Shutdown();
  return 0;
}
