// The cost of the saver's frames on one core: a whole frame pass (music and password steps,
// DrawScene, the scene's flush, present) and DrawScene alone, during the drifting phase and
// while the answer is shown; and the start-up from the form's creation to its first presented
// frame, Qt's application object included (the process's own start is not counted). The clock
// is a manual one moved on by one frame period per pass, so no pass sleeps.
#include "platform/vcl/forms.h"
#include "platform/win32/kernel32.h"
#include "platform/win32/winmm.h"
#include "saver/saver_form.h"
#include "tests/support/files.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

struct SaverUnderTest {
  SaverUnderTest() {
    const std::filesystem::path windows = support::FreshFolder("saver_bench");
    std::filesystem::create_directories(windows / "Windows");
    ::setenv("WINDIR", (windows / "Windows").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    scope = std::make_unique<vcl::ApplicationScope>();
    win32::SetTimeHook([this] { return clock.Now(); });
    win32::SetSleepHook([](DWORD) {});
    Application->CreateForm(form);
  }
  ~SaverUnderTest() {
    if (form)
      form->Free();
    scope.reset();
    win32::SetSleepHook(nullptr);
    win32::SetTimeHook(nullptr);
  }

  void Pass() {
    clock.Advance(25);
    bool done = true;
    form->ApplicationEvents1Idle(form, done);
  }

  win32::ManualClock clock{100000};
  std::unique_ptr<vcl::ApplicationScope> scope;
  TSayloomLumivaneSaverForm *form = nullptr;
};

void BM_FramePass(benchmark::State &state) {
  SaverUnderTest saver;
  for (auto _ : state)
    saver.Pass();
}
BENCHMARK(BM_FramePass)->Unit(benchmark::kMicrosecond);

void BM_DrawSceneDrifting(benchmark::State &state) {
  SaverUnderTest saver;
  IDirect3DDevice9 *device = saver.form->ZQ->Device;
  for (auto _ : state) {
    device->BeginScene();
    saver.form->DrawScene();
    saver.form->Scene->Render(nullptr);
    device->EndScene();
  }
}
BENCHMARK(BM_DrawSceneDrifting)->Unit(benchmark::kMicrosecond);

void BM_FramePassWithAnswer(benchmark::State &state) {
  SaverUnderTest saver;
  saver.form->SeikaiStartTimeMs = 0;
  saver.form->SeikaiHyojiTimeMs = 1000 * 1000 * 1000;
  while (!saver.form->AnswerShown)
    saver.Pass();
  for (auto _ : state)
    saver.Pass();
}
BENCHMARK(BM_FramePassWithAnswer)->Unit(benchmark::kMicrosecond);

void BM_StartUpToFirstFrame(benchmark::State &state) {
  for (auto _ : state) {
    SaverUnderTest saver;
    saver.Pass();
    state.PauseTiming();
    saver.form->Free();
    saver.form = nullptr;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
