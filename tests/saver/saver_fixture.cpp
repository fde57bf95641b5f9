/*
 * Gives each saver test a folder of its own, holding a Windows folder that WINDIR names, a user
 * data folder and the debug log. It also writes the shipped data archive and background picture
 * that the saver loads. SetUp points the platform's time at the manual Clock and turns each sleep
 * into a logged jump of that clock; TearDown frees the form, removes the hooks and deletes the
 * folder. Tests write user files, call CreateSaver, then drive frames through NextFrame or Pass.
 */
#include "tests/saver/saver_fixture.h"

#include "device/debug_log.h"
#include "platform/d3d9/adapter_settings.h"
#include "platform/win32/kernel32.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/files.h"
#include "tools/vla_writer/vla_writer.h"

#include <QImage>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace saver_test {

namespace {

// A picture on white, which the saver keys out: a filled ellipse of `colour`.
std::vector<std::uint8_t> EllipseOnWhite(int width, int height, std::uint32_t colour) {
  support::BmpPicture picture;
  picture.width = width;
  picture.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Pixel centres are scaled to −1 to 1 on each axis, so the ellipse touches every edge: at
      // width 40, pixel 0 gives dx = (0.5 − 20) / 20 = −0.975.
      const double dx = (x + 0.5 - width / 2.0) / (width / 2.0);
      const double dy = (y + 0.5 - height / 2.0) / (height / 2.0);
      picture.pixels.push_back(dx * dx + dy * dy <= 1.0 ? colour : 0xFFFFFFu);
    }
  }
  return support::BuildBmp(picture);
}

// A dim night: a dark blue sky that lightens toward a green horizon.
QImage NightScene() {
  QImage image(800, 600, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, y < 420 ? qRgb(20, 30, 60 + y / 6) : qRgb(20, 70 + (x % 50), 30));
  return image;
}

void WriteWhole(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes) {
  // Test programs may run at once: each writes its own copy and renames it into place.
  const std::filesystem::path temporary = path.string() + "." + std::to_string(::getpid());
  std::ofstream(temporary, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // Renaming over the destination replaces it in one step, so another process never opens a
  // half-written file.
  std::filesystem::rename(temporary, path);
}

void WriteShippedData() {
  // The shipped data sits under the program folder, which every test and process shares, hence the
  // per-process temporary names.
  const std::filesystem::path data =
      std::filesystem::path(win32::Cp932ToUtf8(win32::ProgramFolder())) /
      "SayloomLumivaneSaverData";
  std::filesystem::create_directories(data);
  WriteWhole(
      data / "sayloom.vla",
      vla_writer::WriteArchive({{"Flickett.bmp", EllipseOnWhite(BodyWidth, BodyHeight, 0x406030)},
                                {"Hikari1.bmp", EllipseOnWhite(GlowWidth, GlowHeight, 0xE0FF60)}},
                               true));
  const std::filesystem::path temporary =
      (data / "Haikei.jpg").string() + "." + std::to_string(::getpid());
  // The background picture is saved under a per-process name and renamed, for the same reason as
  // WriteWhole.
  ASSERT_TRUE(NightScene().save(QString::fromStdString(temporary.string()), "JPG", 90));
  std::filesystem::rename(temporary, data / "Haikei.jpg");
}

} // namespace

void SaverFixture::SetUp() {
  // Named after the running test, so no two tests share a folder.
  Folder = support::FreshFolder(std::string("saver_test_") +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(Folder / "Windows");
  UserData = Folder / "Brellwick" / "SayloomLumivaneSaverData";
  std::filesystem::create_directories(UserData);
  ::setenv("WINDIR", (Folder / "Windows").c_str(), 1);
  SetDebugLogFolder(Folder.string() + "/");
  AppScope = std::make_unique<vcl::ApplicationScope>();
  d3d9::ResetAdapterSettings();
  // From here on the platform's time reads the manual Clock, and each sleep is logged and moves
  // the clock on by its length, so a frame's wait takes no real time.
  win32::SetTimeHook([this] { return Clock.Now(); });
  win32::SetSleepHook([this](DWORD milliseconds) {
    Sleeps.push_back(milliseconds);
    Clock.Advance(milliseconds);
  });
  WriteShippedData();
}

void SaverFixture::TearDown() {
  // The form is freed before the application scope it was created under is reset.
  if (Form)
    Form->Free();
  Form = nullptr;
  AppScope.reset();
  win32::SetSleepHook(nullptr);
  win32::SetTimeHook(nullptr);
  d3d9::ResetAdapterSettings();
  SetDebugLogFolder("");
  ::unsetenv("WINDIR");
  std::filesystem::remove_all(Folder);
}

void SaverFixture::WriteUserFile(const std::string &utf8Name, const std::string &bytes) {
  std::ofstream(UserData / utf8Name, std::ios::binary) << bytes;
}

void SaverFixture::CreateSaver() {
  Application->CreateForm(Form);
  // A form that came up without a device stops this helper with a fatal failure.
  ASSERT_NE(Form->ZQ->Device, nullptr);
}

bool SaverFixture::Pass() {
  bool done = true;
  Form->ApplicationEvents1Idle(Form, done);
  return done;
}

void SaverFixture::NextFrame() {
  // The clock jumps to LastFrameTime + 25 unless it is already there or past it. The comparison
  // uses a signed difference, so it holds across the 32-bit wrap.
  const DWORD due = Form->LastFrameTime + 25;
  if (static_cast<std::int32_t>(due - Clock.Now()) > 0)
    Clock.Set(due);
  Pass();
}

std::vector<TPVSpriteItem> SaverFixture::DrawSceneSprites() {
  Form->ZQ->Device->BeginScene();
  Form->DrawScene();
  const TPVRenderingQueue &queue = *Form->Scene->OverlayQueue;
  // Only the first SpriteCount entries are queued sprites, and they are copied before Render runs.
  std::vector<TPVSpriteItem> sprites(queue.Sprites.begin(),
                                     queue.Sprites.begin() + queue.SpriteCount);
  Form->Scene->Render(nullptr);
  Form->ZQ->Device->EndScene();
  return sprites;
}

int SaverFixture::FramesUntil(const std::function<bool()> &done, int limit) {
  int frames = 0;
  while (!done() && frames < limit) {
    NextFrame();
    ++frames;
  }
  return frames;
}

std::vector<std::uint32_t> SaverFixture::BackBufferPixels(int &width, int &height) {
  IDirect3DSurface9 *surface = Form->ZQ->GetBackBuffer(0);
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  width = static_cast<int>(desc.Width);
  height = static_cast<int>(desc.Height);
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Rows are Pitch bytes apart, which may be more than width × 4, so each row is read from its
    // own offset.
    const auto *row =
        reinterpret_cast<const std::uint32_t *>(static_cast<const std::uint8_t *>(locked.pBits) +
                                                static_cast<std::ptrdiff_t>(y) * locked.Pitch);
    std::copy(row, row + width, pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
  }
  surface->UnlockRect();
  return pixels;
}

} // namespace saver_test
