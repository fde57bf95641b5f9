/*
 * Checks the saver's preview mode against a host program that reports its window id on a pipe. The
 * saver, given /p or /P and that id, must fill the host with one child window and show the picture
 * squeezed to the host's size. It must also map a hidden host, and exit with 0 once the host says
 * its window is destroyed.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "e2e_fixture.h"

#include <cstdlib>

namespace {

using support::Window;

// Mean difference per channel, 0 to 255.
double MeanDifference(const QImage &a, const QImage &b) {
  // Adds the red, green and blue differences of every pixel, then divides by three times the pixel
  // count. If every pixel is off by 30 in red alone, the result is 10. `b` must be at least as
  // large as `a`.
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

// The host's process, started with pipes so the test can send it commands, and the window id it
// reported.
struct Host {
  support::Process process;
  Window window = 0;
};

Host StartHost(const std::vector<std::string> &options) {
  std::vector<std::string> arguments = {e2e::HostWindowProgram()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  Host host{support::StartXClient(arguments, {.pipes = true})};
  // The host's first line on its pipe is its window id in decimal; std::stoul throws on anything
  // else.
  host.window = static_cast<Window>(std::stoul(support::ReadLine(host.process)));
  return host;
}

// The host's children once the first of them is mapped, or what there is at the deadline.
std::vector<Window> WaitForChildren(Window window) {
  std::vector<Window> children;
  support::WaitUntil([&] {
    children = support::ChildrenOf(window);
    // Only the first child has to be mapped; callers check the count themselves.
    return !children.empty() && support::StateOf(children.front()).mapped;
  });
  return children;
}

} // namespace

TEST(Preview, FillsTheHostWithTheSqueezedPictureAndEndsWhenTheHostWindowGoes) {
  Host host = StartHost({"152", "112"});
  support::Process preview =
      support::StartXClient({e2e::SaverProgram(), "/p", std::to_string(host.window)});

  std::vector<Window> children = WaitForChildren(host.window);
  ASSERT_EQ(children.size(), 1u);
  support::WindowState child = support::StateOf(children.front());
  EXPECT_TRUE(child.mapped);
  EXPECT_EQ(child.x, 0);
  EXPECT_EQ(child.y, 0);
  EXPECT_EQ(child.width, 152);
  EXPECT_EQ(child.height, 112);

  // Scaled with IgnoreAspectRatio, so the picture is squeezed to 152 x 112 rather than cropped or
  // padded.
  QImage expected = QImage(SAYLOOM_PREVIEW_PICTURE)
                        .convertToFormat(QImage::Format_RGB32)
                        .scaled(152, 112, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  ASSERT_FALSE(expected.isNull());
  QImage shown;
  // Starts at the largest possible mean, so the check below fails if no shot was ever compared.
  double difference = 255;
  support::WaitUntil([&] {
    shown = support::Screenshot(host.window, 152, 112);
    difference = MeanDifference(shown, expected);
    return difference < 20;
  });
  // Saved whether or not it matched, so the failure message can point at the file.
  shown.save(QString::fromStdString(e2e::OutputFolder() + "/preview_152x112.png"));
  EXPECT_LT(difference, 20) << "see " << e2e::OutputFolder() << "/preview_152x112.png";

  // The host answers "destroyed" once its window is gone; the preview must notice this on its own
  // and exit.
  support::WriteLine(host.process, "destroy");
  EXPECT_EQ(support::ReadLine(host.process), "destroyed");
  EXPECT_EQ(support::WaitForExit(preview), 0) << "the preview outlived its host's window";
}

TEST(Preview, ShowsAHiddenHostWindowAndTakesCapitalP) {
  Host host = StartHost({"200", "150", "hidden"});
  // The host starts unmapped, so the check after the children appear shows that the preview mapped
  // it.
  ASSERT_FALSE(support::StateOf(host.window).mapped);
  support::Process preview =
      support::StartXClient({e2e::SaverProgram(), "/P", std::to_string(host.window)});
  std::vector<Window> children = WaitForChildren(host.window);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_TRUE(support::StateOf(host.window).mapped);
  EXPECT_EQ(support::StateOf(children.front()).width, 200);
  EXPECT_EQ(support::StateOf(children.front()).height, 150);
  support::WriteLine(host.process, "destroy");
  EXPECT_EQ(support::WaitForExit(preview), 0);
}
