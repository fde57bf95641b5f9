/*
 * Compares a rendered QImage pixel by pixel with a golden PNG in the golden folder and returns
 * empty on a match, or a report that names the count, the largest difference and the first
 * differing pixel; with SAYLOOM_UPDATE_GOLDEN=1 it writes the golden instead and compares nothing.
 */
#include "tests/support/golden.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace support {
namespace {

bool Updating() {
  const char *update = std::getenv("SAYLOOM_UPDATE_GOLDEN");
  // Only exactly "1" turns on updating.
  return update && std::string(update) == "1";
}

// The largest absolute difference of the four channels: 0xFF102030 against 0xFF122030 gives 2.
int LargestChannelDifference(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

std::string Hex(QRgb pixel) {
  std::ostringstream text;
  text << std::hex << std::uppercase << pixel;
  return text.str();
}

} // namespace

std::string CompareWithGolden(const std::string &name, const QImage &picture, int tolerance) {
  const std::string golden = std::string(SAYLOOM_GOLDEN_DIR) + "/" + name + ".png";
  if (Updating())
    return picture.save(QString::fromStdString(golden), "PNG") ? "" : "cannot write " + golden;
  QImage expected(QString::fromStdString(golden));
  if (expected.isNull())
    return "no golden picture " + golden + " (SAYLOOM_UPDATE_GOLDEN=1 writes it; look at it)";
  // The golden is converted to the picture's format so that pixel() compares like with like.
  expected = expected.convertToFormat(picture.format());
  if (expected.size() != picture.size())
    return "the picture's size differs from " + golden;
  int differing = 0;
  int largest = 0;
  std::string first;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const int difference = LargestChannelDifference(picture.pixel(x, y), expected.pixel(x, y));
      // largest follows every pixel, even those within the tolerance.
      largest = std::max(largest, difference);
      if (difference <= tolerance)
        continue;
      // Only the first differing pixel, in row-major order, is described.
      if (differing++ == 0)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                Hex(picture.pixel(x, y)) + ", golden " + Hex(expected.pixel(x, y));
    }
  if (differing == 0)
    return "";
  std::string actual = name + "_actual.png";
  // "saver/drifting" becomes "saver_drifting_actual.png" in the working directory; whether that
  // save succeeds is not checked.
  std::replace(actual.begin(), actual.end(), '/', '_');
  picture.save(QString::fromStdString(actual), "PNG");
  return std::to_string(differing) + " pixels differ from " + golden + " by more than " +
         std::to_string(tolerance) + " (largest " + std::to_string(largest) + "; first " + first +
         "); the picture is in " + (std::filesystem::current_path() / actual).string();
}

} // namespace support
