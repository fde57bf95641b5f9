// The cost a frame pays after the device has drawn it: Present hands the back buffer to the
// form's window, which copies it and paints it scaled to the screen.
#include "platform/vcl/forms.h"
#include "platform/win32/window_surface.h"

#include <QWidget>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

void ShowAndPaintFrame(benchmark::State &state) {
  vcl::ApplicationScope scope;
  TForm form(nullptr);
  win32::WindowSurface *surface = win32::FindWindowSurface(form.Handle());
  surface->EnterFullScreen(800, 600);
  form.Show();
  form.Widget()->setGeometry(0, 0, static_cast<int>(state.range(0)),
                             static_cast<int>(state.range(1)));
  // Nothing is painted before the window system has shown the window.
  for (int i = 0; i < 200 && !form.Widget()->windowHandle()->isExposed(); ++i)
    Application->ProcessMessages();
  std::vector<std::uint32_t> frame(800 * 600);
  for (std::size_t i = 0; i < frame.size(); ++i)
    frame[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
  for (auto _ : state) {
    surface->ShowImage(frame.data(), 800, 600, 800 * 4);
    form.Widget()->repaint();
  }
  state.counters["exposed"] = form.Widget()->windowHandle()->isExposed();
  surface->LeaveFullScreen();
}

} // namespace

BENCHMARK(ShowAndPaintFrame)->Args({800, 600})->Args({1600, 900})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
