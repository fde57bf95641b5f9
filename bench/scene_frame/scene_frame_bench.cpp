// Draws the saver's typical frame through TPVScene on the software device and the same frame
// with pixman, and prints the median milliseconds per frame of each and their ratio.
#include "bench/scene_frame/pixman_frame.h"
#include "bench/scene_frame/typical_frame.h"
#include "device/pixel_format.h"
#include "device/texture.h"
#include "device/zq_vexel.h"
#include "platform/vcl/forms.h"
#include "scene/scene.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

// Blend mode 2, as the saver queues every quad.
constexpr std::int32_t AlphaBlend = 2;

class SceneFrame {
public:
  SceneFrame() {
    Form = new TForm(nullptr);
    Form->SetClientWidth(bench::ScreenWidth);
    Form->SetClientHeight(bench::ScreenHeight);
    Vexel = new TZQVexel(Form);
    Vexel->DebugOption = {};
    Vexel->Loaded();
    Scene = std::make_unique<TPVScene>(Vexel, "");
    for (int i = 0; i < static_cast<int>(bench::Picture::Count); ++i)
      Textures[i] = MakeTexture(static_cast<bench::Picture>(i));
    Quads = bench::TypicalFrame();
  }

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

SceneFrame *OurFrame = nullptr;
bench::PixmanFrame *ReferenceFrame = nullptr;

void BM_SceneFrame(benchmark::State &state) {
  for (auto _ : state)
    OurFrame->Draw();
}

void BM_PixmanFrame(benchmark::State &state) {
  for (auto _ : state)
    ReferenceFrame->Draw();
}

BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond)->Repetitions(25)->MinTime(0.05);
BENCHMARK(BM_PixmanFrame)->Unit(benchmark::kMillisecond)->Repetitions(25)->MinTime(0.05);

// Keeps the median of each benchmark's repetitions while printing as usual.
class MedianReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        MedianMs[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }

  std::map<std::string, double> MedianMs;
};

} // namespace

int main(int argc, char **argv) {
  // The device's form needs no screen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  vcl::ApplicationScope application(argc, argv);
  SceneFrame ours;
  bench::PixmanFrame reference;
  OurFrame = &ours;
  ReferenceFrame = &reference;

  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double oursMs = reporter.MedianMs["BM_SceneFrame"];
  const double pixmanMs = reporter.MedianMs["BM_PixmanFrame"];
  if (oursMs > 0 && pixmanMs > 0) {
    std::printf("\nscene frame (software device): %.3f ms per frame (median)\n", oursMs);
    std::printf("same frame with pixman:        %.3f ms per frame (median)\n", pixmanMs);
    std::printf("ratio ours / pixman:           %.2f\n", oursMs / pixmanMs);
  }
  benchmark::Shutdown();
  return 0;
}
