/*
 * Runs the screen saver form offscreen for a fixed number of frames with repeatable inputs, and
 * turns its pictures into stills and JPEGs. RunForm sets up a private Windows folder, an
 * application scope, a seeded random source and a manual clock that advances 25 ms a frame, skips
 * sleeps, and calls the form's idle handler once a frame. RunSaver reads the device's back buffer
 * after each frame, while RunSaverPresents instead intercepts what the device presents to the
 * form's window. Stretched, BrightestPart and WriteBaselineJpeg shape a captured frame for output.
 */
#include "tools/saver_snapshot/saver_snapshot.h"

#include "device/debug_log.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/system.h"
#include "platform/win32/kernel32.h"
#include "platform/win32/winmm.h"
#include "saver/saver_form.h"
#include "tools/jpeg_writer/jpeg_writer.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>

namespace saver_snapshot {
namespace {

// 25 ms a frame is 40 frames a second, so 60 frames are 1.5 seconds of saver time.
constexpr DWORD FramePeriodMs = 25;

class SeededRandom final : public TRandomSource {
public:
  // Installs itself as the global random source for its lifetime and removes itself on
  // destruction.
  explicit SeededRandom(unsigned seed) : engine_(seed) { SetRandomSource(this); }
  ~SeededRandom() override { SetRandomSource(nullptr); }
  SeededRandom(const SeededRandom &) = delete;
  SeededRandom &operator=(const SeededRandom &) = delete;

  std::int32_t Next(std::int32_t range) override {
    // Reduces the generator's 32-bit output modulo range, giving 0 to range − 1, and the same seed
    // always gives the same sequence.
    return static_cast<std::int32_t>(engine_() % static_cast<std::uint32_t>(range));
  }

private:
  std::mt19937 engine_;
};

// A Windows folder of its own, so that no user's settings, font or password reach the picture.
class EmptyWindowsFolder {
public:
  EmptyWindowsFolder() {
    char pattern[] = "/tmp/saver_snapshot_XXXXXX";
    if (char *made = mkdtemp(pattern))
      root_ = made;
    // WINDIR points into this folder, so the kernel32 lookup chooses it first.
    std::filesystem::create_directories(root_ / "Windows");
    ::setenv("WINDIR", (root_ / "Windows").c_str(), 1);
    // A failure's message box would wait for a click that never comes in a build.
    ::setenv("SAYLOOM_MESSAGE_LOG", "/dev/stderr", 0);
    SetDebugLogFolder(root_.string() + "/");
  }
  ~EmptyWindowsFolder() {
    // Cleared before the folder is removed, so no log is written into a folder that is gone.
    SetDebugLogFolder("");
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(root_, ignored);
  }
  EmptyWindowsFolder(const EmptyWindowsFolder &) = delete;
  EmptyWindowsFolder &operator=(const EmptyWindowsFolder &) = delete;

private:
  std::filesystem::path root_;
};

QImage BackBuffer(TZQVexel &device) {
  // The device hands out a reference, which is released on every path after the null check.
  IDirect3DSurface9 *surface = device.GetBackBuffer(0);
  if (!surface)
    return {};
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  D3DLOCKED_RECT locked{};
  QImage picture;
  // The lock is read-only. The pixels are copied before UnlockRect, because the wrapping QImage
  // only borrows the locked memory.
  if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    picture = QImage(static_cast<const uchar *>(locked.pBits), static_cast<int>(desc.Width),
                     static_cast<int>(desc.Height), locked.Pitch, QImage::Format_RGB32)
                  .copy();
    surface->UnlockRect();
  }
  surface->Release();
  return picture;
}

// Stands in the device window's place for the window that shows the saver, handing on what
// the device presents.
class PresentRecorder final : public win32::WindowSurface {
public:
  PresentRecorder(HWND window, const PresentHandler &eachPresent)
      : window_(window), shown_(win32::FindWindowSurface(window)), eachPresent_(eachPresent) {
    win32::RegisterWindowSurface(window, this);
  }
  ~PresentRecorder() override {
    if (shown_)
      win32::RegisterWindowSurface(window_, shown_);
    else
      win32::UnregisterWindowSurface(window_);
  }
  PresentRecorder(const PresentRecorder &) = delete;
  PresentRecorder &operator=(const PresentRecorder &) = delete;

  void ShowImage(const std::uint32_t *pixels, int width, int height, int pitch,
                 const win32::ChangedTiles *changes) override {
    const QImage picture(reinterpret_cast<const uchar *>(pixels), width, height, pitch,
                         QImage::Format_RGB32);
    // Copied because the pixels belong to the caller only during this call, and a missing change
    // map is passed on as a default ChangedTiles.
    eachPresent_(picture.copy(), changes ? *changes : win32::ChangedTiles{});
    // Forwarded afterwards, so a window that was showing the saver still shows it.
    if (shown_)
      shown_->ShowImage(pixels, width, height, pitch, changes);
  }
  void EnterFullScreen(int width, int height) override {
    if (shown_)
      shown_->EnterFullScreen(width, height);
  }
  void LeaveFullScreen() override {
    if (shown_)
      shown_->LeaveFullScreen();
  }
  // Reports a zero size when no surface was registered before.
  SIZE ClientSize() const override { return shown_ ? shown_->ClientSize() : SIZE{0, 0}; }

private:
  HWND window_;
  win32::WindowSurface *shown_;
  // Held by reference, so the handler must outlive the recorder; RunForm resets the recorder
  // before it returns.
  const PresentHandler &eachPresent_;
};

// Runs the saver form `frames` frames, handing the device to `afterFrame` after each, and the
// pictures it presents to `eachPresent` when given.
void RunForm(int frames, unsigned seed, const std::function<void(TZQVexel &)> &afterFrame,
             const PresentHandler *eachPresent) {
  // Declared first, so it is torn down last, after the random source and the application scope.
  EmptyWindowsFolder windows;
  vcl::ApplicationScope scope;
  SeededRandom random(seed);
  // Starts at 100000 ms and advances 25 ms before each idle call, so the first frame sees 100025.
  win32::ManualClock clock{100000};
  win32::SetTimeHook([&clock] { return clock.Now(); });
  // Sleeps return at once, so the run takes no real time.
  win32::SetSleepHook([](DWORD) {});
  TSayloomLumivaneSaverForm *form = nullptr;
  Application->CreateForm(form);
  std::optional<PresentRecorder> recorder;
  // Made only after the form exists, because it needs the form's window handle.
  if (eachPresent)
    recorder.emplace(form->Handle(), *eachPresent);
  for (int frame = 0; frame < frames; ++frame) {
    clock.Advance(FramePeriodMs);
    bool done = true;
    form->ApplicationEvents1Idle(form, done);
    if (afterFrame)
      afterFrame(*form->ZQ);
  }
  // The recorder restores the window's surface before the form and its window are freed.
  recorder.reset();
  form->Free();
  win32::SetSleepHook(nullptr);
  win32::SetTimeHook(nullptr);
}

// How much a pixel looks like a firefly's glow or its red character.
bool IsFireflyPixel(QRgb pixel) {
  const int r = qRed(pixel);
  const int g = qGreen(pixel);
  const int b = qBlue(pixel);
  // Counts green-dominant pixels as glow and strongly red ones as the characters. For example,
  // (60, 120, 40) counts as glow and (200, 50, 50) as red.
  return (g >= 80 && g >= r + 20 && g >= b + 30) || (r >= 150 && g <= 90 && b <= 90);
}

} // namespace

QImage RunSaver(int frames, unsigned seed) {
  QImage last;
  RunSaver(frames, seed, [&last](const QImage &picture) { last = picture; });
  return last;
}

void RunSaver(int frames, unsigned seed, const std::function<void(const QImage &)> &eachFrame) {
  RunForm(
      frames, seed, [&eachFrame](TZQVexel &device) { eachFrame(BackBuffer(device)); }, nullptr);
}

void RunSaverPresents(int frames, unsigned seed, const PresentHandler &eachPresent) {
  RunForm(frames, seed, nullptr, &eachPresent);
}

QImage Stretched(const QImage &frame, QSize size) {
  return frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage BrightestPart(const QImage &frame, QSize size, int zoom) {
  // The window is size × zoom, cut to the frame. At zoom 2, 430 × 240 on an 800 × 600 frame gives
  // 800 × 480.
  const QSize part = (size * zoom).boundedTo(frame.size());
  // Firefly pixels above and left of each point, so that any rectangle is counted in four reads.
  const int width = frame.width();
  // Sized (width + 1) × (height + 1), so row 0 and column 0 stay zero and need no edge checks.
  std::vector<int> sums(static_cast<std::size_t>(width + 1) * (frame.height() + 1));
  auto at = [&](int x, int y) -> int & {
    return sums[static_cast<std::size_t>(y) * (width + 1) + x];
  };
  for (int y = 0; y < frame.height(); ++y) {
    const auto *row = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
    for (int x = 0; x < width; ++x)
      at(x + 1, y + 1) = IsFireflyPixel(row[x]) + at(x, y + 1) + at(x + 1, y) - at(x, y);
  }
  QPoint best;
  int bestCount = -1;
  // Every placement is tried, and the strict > keeps the top-most, then left-most, best on ties. A
  // frame with no firefly pixels gives (0, 0).
  for (int y = 0; y + part.height() <= frame.height(); ++y)
    for (int x = 0; x + part.width() <= width; ++x) {
      const int count = at(x + part.width(), y + part.height()) - at(x, y + part.height()) -
                        at(x + part.width(), y) + at(x, y);
      if (count > bestCount) {
        bestCount = count;
        best = QPoint(x, y);
      }
    }
  // The chosen part is scaled back to size, so the zoom enlarges the brightest area by that
  // factor.
  return Stretched(frame.copy(QRect(best, part)), size);
}

bool WriteBaselineJpeg(const QImage &picture, const std::string &fileName, int quality) {
  // RGB888 rows hold R, G, B triples, and bytesPerLine passes Qt's row padding on as the stride.
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  return jpeg_writer::WriteFile(
      fileName,
      jpeg_writer::EncodeBaselineJpeg(rgb.width(), rgb.height(), rgb.constBits(),
                                      static_cast<std::size_t>(rgb.bytesPerLine()), quality));
}

} // namespace saver_snapshot
