// The cost a frame pays after the device has drawn it: Present hands the back buffer to the
// form's window, which gives it to the X server to scale onto the screen. The program's CPU
// is the benchmark's time; the server's CPU over the same passes is the counter server_ms.
// Run under an X server on this machine (xvfb-run): the server is found through the connection.
#include "platform/vcl/forms.h"
#include "platform/win32/window_surface.h"

#include <QWidget>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The X server's process, through the local connection's peer; it answers for its CPU time.
// Its connection stays open for the whole run, so the server does not reset between the
// benchmarks when their windows go.
class ServerProcess {
public:
  ServerProcess() : connection_(xcb_connect(nullptr, nullptr)) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (!xcb_connection_has_error(connection_) &&
        getsockopt(xcb_get_file_descriptor(connection_), SOL_SOCKET, SO_PEERCRED, &peer, &size) ==
            0)
      pid_ = peer.pid;
  }
  ~ServerProcess() { xcb_disconnect(connection_); }
  // User plus system seconds so far, once the server has done what it was asked before.
  double CpuSeconds() const {
    if (pid_ <= 0)
      return 0;
    free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string field;
    // The name in parentheses holds no blank for Xvfb; fields 14 and 15 are user and system.
    double ticks = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i)
      if (i >= 14)
        ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
  }

private:
  xcb_connection_t *connection_;
  pid_t pid_ = 0;
};

const ServerProcess *server = nullptr;

// Two kinds of frame sequence: every pixel changing on every pass (noise), and the saver's kind,
// a still picture with a few small bright squares that move.
std::vector<std::uint32_t> NoiseFrame(std::uint32_t seed) {
  std::vector<std::uint32_t> frame(kWidth * kHeight);
  for (std::size_t i = 0; i < frame.size(); ++i)
    frame[i] = 0xFF000000u | static_cast<std::uint32_t>((i + seed) * 2654435761u >> 8);
  return frame;
}

// The squares of a pass, drawn, or (with `still`) taken away again.
void PaintSquares(std::vector<std::uint32_t> &frame, int pass,
                  const std::vector<std::uint32_t> *still = nullptr) {
  for (int square = 0; square < 40; ++square) {
    const int left = (square * 97 + pass * 3) % (kWidth - 8);
    const int top = (square * 61 + pass * 2) % (kHeight - 8);
    for (int y = top; y < top + 8; ++y)
      for (int x = left; x < left + 8; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * kWidth + x;
        frame[at] = still ? (*still)[at] : 0xFFFFF0A0u;
      }
  }
}

void ShowFrames(benchmark::State &state, bool sparse) {
  vcl::ApplicationScope scope;
  TForm form(nullptr);
  win32::WindowSurface *surface = win32::FindWindowSurface(form.Handle());
  surface->EnterFullScreen(kWidth, kHeight);
  form.Show();
  form.Widget()->setGeometry(0, 0, static_cast<int>(state.range(0)),
                             static_cast<int>(state.range(1)));
  // Nothing is shown before the window system has shown the window.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!form.Widget()->windowHandle()->isExposed() && std::chrono::steady_clock::now() < deadline)
    Application->ProcessMessages();
  const std::vector<std::uint32_t> frames[2] = {NoiseFrame(0), NoiseFrame(1)};
  const std::vector<std::uint32_t> still = NoiseFrame(2);
  std::vector<std::uint32_t> frame = still;
  const double serverBefore = server->CpuSeconds();
  int pass = 1;
  for (auto _ : state) {
    if (sparse) {
      PaintSquares(frame, pass - 1, &still);
      PaintSquares(frame, pass);
    }
    const std::vector<std::uint32_t> &shown = sparse ? frame : frames[pass % 2];
    surface->ShowImage(shown.data(), kWidth, kHeight, kWidth * 4, nullptr);
    ++pass;
  }
  const double serverSeconds = server->CpuSeconds() - serverBefore;
  state.counters["server_ms"] = 1000 * serverSeconds / double(state.iterations());
  state.counters["exposed"] = form.Widget()->windowHandle()->isExposed();
  surface->LeaveFullScreen();
}

void ShowChangingFrames(benchmark::State &state) { ShowFrames(state, false); }
void ShowSparselyChangingFrames(benchmark::State &state) { ShowFrames(state, true); }

} // namespace

BENCHMARK(ShowChangingFrames)
    ->Args({kWidth, kHeight})
    ->Args({1600, 900})
    ->MeasureProcessCPUTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ShowSparselyChangingFrames)
    ->Args({kWidth, kHeight})
    ->Args({1600, 900})
    ->MeasureProcessCPUTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const ServerProcess serverProcess;
  server = &serverProcess;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
