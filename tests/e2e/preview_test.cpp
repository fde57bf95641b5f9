#include <gtest/gtest.h>

#include <QImage>

#include "e2e_fixture.h"

#include <cstdlib>
#include <thread>

using namespace std::chrono_literals;

namespace {

using e2e::Window;

QImage Screenshot(Window window, int width, int height) {
  std::vector<std::uint32_t> pixels = e2e::Screenshot(window, width, height);
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, pixels[std::size_t(y) * width + x] | 0xFF000000u);
  return image;
}

// Mean difference per channel, 0 to 255.
double MeanDifference(const QImage &a, const QImage &b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      QRgb p = a.pixel(x, y);
      QRgb q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * a.width() * a.height());
}

struct Host {
  e2e::Process process;
  Window window = 0;
};

Host StartHost(const std::vector<std::string> &options) {
  std::vector<std::string> arguments = {e2e::HostWindowProgram()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  Host host{e2e::Start(arguments, {}, true)};
  host.window = static_cast<Window>(std::stoul(e2e::ReadLine(host.process)));
  return host;
}

std::vector<Window> WaitForChildren(Window window, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<Window> children;
  do {
    children = e2e::ChildrenOf(window);
    if (!children.empty() && e2e::StateOf(children.front()).mapped)
      break;
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return children;
}

} // namespace

TEST(Preview, FillsTheHostWithTheSqueezedPictureAndEndsWhenTheHostWindowGoes) {
  Host host = StartHost({"152", "112"});
  e2e::Process preview = e2e::Start({e2e::SaverProgram(), "/p", std::to_string(host.window)});

  std::vector<Window> children = WaitForChildren(host.window, 10s);
  ASSERT_EQ(children.size(), 1u);
  e2e::WindowState child = e2e::StateOf(children.front());
  EXPECT_TRUE(child.mapped);
  EXPECT_EQ(child.x, 0);
  EXPECT_EQ(child.y, 0);
  EXPECT_EQ(child.width, 152);
  EXPECT_EQ(child.height, 112);

  QImage expected = QImage(SAYLOOM_PREVIEW_PICTURE)
                        .convertToFormat(QImage::Format_RGB32)
                        .scaled(152, 112, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  ASSERT_FALSE(expected.isNull());
  QImage shown;
  double difference = 255;
  for (int attempt = 0; attempt < 50 && difference > 20; ++attempt) {
    std::this_thread::sleep_for(50ms);
    shown = Screenshot(host.window, 152, 112);
    difference = MeanDifference(shown, expected);
  }
  shown.save(QString::fromStdString(e2e::OutputFolder() + "/preview_152x112.png"));
  EXPECT_LT(difference, 20) << "see " << e2e::OutputFolder() << "/preview_152x112.png";

  e2e::WriteLine(host.process, "destroy");
  EXPECT_EQ(e2e::ReadLine(host.process), "destroyed");
  std::optional<int> code = e2e::WaitForExit(preview, 1000ms);
  EXPECT_EQ(code, 0) << "the preview outlived its host's window";
}

TEST(Preview, ShowsAHiddenHostWindowAndTakesCapitalP) {
  Host host = StartHost({"200", "150", "hidden"});
  ASSERT_FALSE(e2e::StateOf(host.window).mapped);
  e2e::Process preview = e2e::Start({e2e::SaverProgram(), "/P", std::to_string(host.window)});
  std::vector<Window> children = WaitForChildren(host.window, 10s);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_TRUE(e2e::StateOf(host.window).mapped);
  EXPECT_EQ(e2e::StateOf(children.front()).width, 200);
  EXPECT_EQ(e2e::StateOf(children.front()).height, 150);
  e2e::WriteLine(host.process, "destroy");
  EXPECT_EQ(e2e::WaitForExit(preview, 1000ms), 0);
}
