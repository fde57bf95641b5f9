// shipped_data FOLDER
// Draws the saver's shipped pictures into FOLDER (the SayloomLumivaneSaverData folder of the
// build): the firefly body "Flickett.bmp" and its glow "Hikari1.bmp" on white, which the saver
// keys out, packed into "sayloom.vla", and the night background "Haikei.jpg".
#include "tools/jpeg_writer/jpeg_writer.h"
#include "tools/vla_writer/vla_writer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <fstream>
#include <iostream>
#include <random>
#include <string>

namespace {

using vla_writer::Bytes;

// 13 landed bodies side by side must fit the 800-pixel row: 13 x 56 = 728.
constexpr int kBodyWidth = 56;
constexpr int kBodyHeight = 44;
constexpr int kGlowSize = 64;
constexpr int kBackgroundWidth = 800;
constexpr int kBackgroundHeight = 600;
// What the keyed-out edge of a picture blends into: the night behind the fireflies.
const QColor kNight(10, 14, 24);

void Put16(Bytes &bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes &bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A bottom-up 24-bit BMP with its rows padded to four bytes.
Bytes Bmp24(const QImage &image) {
  const int width = image.width();
  const int height = image.height();
  const std::uint32_t rowSize = (width * 3 + 3) & ~3u;
  const std::uint32_t pixelBytes = rowSize * height;
  Bytes bmp;
  bmp.push_back('B');
  bmp.push_back('M');
  Put32(bmp, 14 + 40 + pixelBytes);
  Put32(bmp, 0);
  Put32(bmp, 14 + 40);
  Put32(bmp, 40);
  Put32(bmp, width);
  Put32(bmp, height);
  Put16(bmp, 1);
  Put16(bmp, 24);
  Put32(bmp, 0);
  Put32(bmp, pixelBytes);
  Put32(bmp, 2835);
  Put32(bmp, 2835);
  Put32(bmp, 0);
  Put32(bmp, 0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      QRgb pixel = image.pixel(x, y);
      bmp.push_back(static_cast<std::uint8_t>(qBlue(pixel)));
      bmp.push_back(static_cast<std::uint8_t>(qGreen(pixel)));
      bmp.push_back(static_cast<std::uint8_t>(qRed(pixel)));
    }
    bmp.insert(bmp.end(), rowSize - width * 3, 0);
  }
  return bmp;
}

// Turns a picture drawn with antialiasing on transparency into one on a white key: pixels that
// are mostly transparent become pure white, the others opaque, their soft edge blended into the
// night so that no pale fringe is left round the keyed-out shape. No kept pixel is near white,
// so the key also holds in 16-bit texture formats.
QImage OnWhiteKey(const QImage &drawn) {
  QImage keyed(drawn.size(), QImage::Format_RGB32);
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      QColor colour = drawn.pixelColor(x, y);
      if (colour.alpha() < 96) {
        keyed.setPixel(x, y, qRgb(255, 255, 255));
        continue;
      }
      double a = colour.alphaF();
      auto mix = [a](int c, int night) { return std::min(232, int(c * a + night * (1 - a))); };
      keyed.setPixel(x, y,
                     qRgb(mix(colour.red(), kNight.red()), mix(colour.green(), kNight.green()),
                          mix(colour.blue(), kNight.blue())));
    }
  }
  return keyed;
}

QImage Transparent(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

// A firefly seen from above, head up: dark wing cases, a red shield behind the head and the
// lantern of its tail glowing yellow-green at the bottom, next to the character it carries.
QImage DrawBody() {
  QImage image = Transparent(kBodyWidth, kBodyHeight);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const double middle = kBodyWidth / 2.0;

  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(150, 170, 200, 150));
  painter.drawEllipse(QRectF(middle - 26, 10, 24, 14)); // hind wings, spread
  painter.drawEllipse(QRectF(middle + 2, 10, 24, 14));

  QRadialGradient lantern(QPointF(middle, 33), 10);
  lantern.setColorAt(0, QColor(232, 232, 120));
  lantern.setColorAt(0.6, QColor(190, 225, 60));
  lantern.setColorAt(1, QColor(90, 150, 20));
  painter.setBrush(lantern);
  painter.drawEllipse(QRectF(middle - 7, 25, 14, 18));

  painter.setBrush(QColor(38, 34, 40));
  QPainterPath wings;
  wings.moveTo(middle, 11);
  wings.cubicTo(middle - 10, 12, middle - 10, 26, middle - 3, 33);
  wings.lineTo(middle + 3, 33);
  wings.cubicTo(middle + 10, 26, middle + 10, 12, middle, 11);
  painter.drawPath(wings);
  painter.setPen(QPen(QColor(90, 84, 96), 1));
  painter.drawLine(QPointF(middle, 12), QPointF(middle, 32));

  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(200, 60, 40));
  painter.drawEllipse(QRectF(middle - 7, 5, 14, 9)); // shield
  painter.setBrush(QColor(30, 26, 30));
  painter.drawEllipse(QRectF(middle - 3, 2, 6, 5)); // head
  painter.setPen(QPen(QColor(30, 26, 30), 1.2));
  painter.drawLine(QPointF(middle - 2, 3), QPointF(middle - 8, 0));
  painter.drawLine(QPointF(middle + 2, 3), QPointF(middle + 8, 0));
  painter.end();
  return OnWhiteKey(image);
}

// A round halo, brightest in the middle and fading into the night at its rim.
QImage DrawGlow() {
  QImage image = Transparent(kGlowSize, kGlowSize);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(kGlowSize / 2.0, kGlowSize / 2.0);
  QRadialGradient halo(centre, kGlowSize / 2.0);
  halo.setColorAt(0, QColor(220, 232, 110));
  halo.setColorAt(0.35, QColor(150, 200, 60));
  halo.setColorAt(0.7, QColor(50, 90, 30));
  halo.setColorAt(1, kNight);
  painter.setPen(Qt::NoPen);
  painter.setBrush(halo);
  painter.drawEllipse(centre, kGlowSize / 2.0 - 1, kGlowSize / 2.0 - 1);
  painter.end();
  return OnWhiteKey(image);
}

// A dim summer night: deep blue sky with stars and a crescent moon, far hills, a stream and
// grass in the foreground, all dark enough that red characters and glows stand out on it.
QImage DrawBackground() {
  QImage image(kBackgroundWidth, kBackgroundHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, kBackgroundHeight);
  sky.setColorAt(0, QColor(10, 16, 48));
  sky.setColorAt(0.55, QColor(38, 54, 112));
  sky.setColorAt(1, QColor(16, 26, 42));
  painter.fillRect(image.rect(), sky);

  std::mt19937 random(1868);
  painter.setPen(Qt::NoPen);
  for (int star = 0; star < 160; ++star) {
    QPointF at(random() % kBackgroundWidth, random() % 320);
    int light = 120 + static_cast<int>(random() % 110);
    painter.setBrush(QColor(light, light, light + 20 > 255 ? 255 : light + 20));
    painter.drawEllipse(at, 0.6 + (random() % 10) / 10.0, 0.6 + (random() % 10) / 10.0);
  }

  painter.setBrush(QColor(230, 226, 190));
  painter.drawEllipse(QPointF(640, 90), 30, 30);
  painter.setBrush(QColor(14, 22, 62));
  painter.drawEllipse(QPointF(654, 80), 28, 28);

  auto hills = [&](int base, int amplitude, double phase, QColor colour) {
    QPainterPath path(QPointF(0, kBackgroundHeight));
    for (int x = 0; x <= kBackgroundWidth; x += 10)
      path.lineTo(x, base - amplitude * (0.6 * std::sin(x / 130.0 + phase) +
                                         0.4 * std::sin(x / 57.0 + 2 * phase)));
    path.lineTo(kBackgroundWidth, kBackgroundHeight);
    painter.setBrush(colour);
    painter.drawPath(path);
  };
  hills(380, 40, 0.3, QColor(26, 38, 66));
  hills(430, 25, 1.7, QColor(16, 28, 40));

  QPainterPath stream(QPointF(0, 500));
  stream.cubicTo(250, 470, 500, 540, 800, 490);
  stream.lineTo(800, 530);
  stream.cubicTo(500, 580, 250, 510, 0, 540);
  painter.setBrush(QColor(40, 60, 100));
  painter.drawPath(stream);

  painter.setPen(QPen(QColor(12, 30, 22), 2));
  for (int blade = 0; blade < 420; ++blade) {
    double x = random() % kBackgroundWidth;
    double top = 520 + random() % 60 - (random() % 70);
    painter.drawLine(QPointF(x, kBackgroundHeight), QPointF(x + (random() % 21) - 10.0, top));
  }
  painter.end();
  return image;
}

void SaveFile(const std::string &path, const Bytes &bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char *>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!file)
    throw std::runtime_error("cannot write " + path);
}

// A baseline JPEG of the picture, written by libjpeg itself.
void SaveJpeg(const std::string &path, const QImage &image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  const auto jpeg = jpeg_writer::EncodeBaselineJpeg(
      rgb.width(), rgb.height(), rgb.constBits(), static_cast<std::size_t>(rgb.bytesPerLine()), 90);
  if (!jpeg_writer::WriteFile(path, jpeg))
    throw std::runtime_error("cannot write " + path);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: shipped_data FOLDER\n";
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const std::string folder = argv[1];
  try {
    SaveFile(folder + "/sayloom.vla",
             vla_writer::WriteArchive(
                 {{"Flickett.bmp", Bmp24(DrawBody())}, {"Hikari1.bmp", Bmp24(DrawGlow())}}, true));
    SaveJpeg(folder + "/Haikei.jpg", DrawBackground());
  } catch (const std::exception &error) {
    std::cerr << "shipped_data: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
