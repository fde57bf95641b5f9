// dialog_picture FILE.jpg: draws the settings dialog's banner (the program's name in light
// letters over a strip of night sky with a few glowing fireflies) as a 274 x 35 baseline JFIF
// JPEG.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cstdio>
#include <jpeglib.h>

namespace {

// The banner size in pixels. WriteJpeg encodes exactly this many rows and columns, so the picture
// passed to it must match.
constexpr int kWidth = 274;
constexpr int kHeight = 35;

void DrawSky(QPainter &painter) {
  // The gradient runs vertically, from y 0 at the top to y 35 at the bottom.
  QLinearGradient sky(0, 0, 0, kHeight);
  sky.setColorAt(0, QColor(8, 12, 38));
  sky.setColorAt(1, QColor(12, 26, 30));
  painter.fillRect(0, 0, kWidth, kHeight, sky);
}

void DrawFirefly(QPainter &painter, QPointF centre, double radius) {
  // The glow fades from a bright centre to full transparency at radius, and a small solid dot
  // drawn afterwards forms the core.
  QRadialGradient glow(centre, radius);
  glow.setColorAt(0, QColor(230, 255, 130, 220));
  glow.setColorAt(0.4, QColor(150, 230, 60, 90));
  glow.setColorAt(1, QColor(80, 160, 20, 0));
  // With no pen, the ellipses get no outline.
  painter.setPen(Qt::NoPen);
  painter.setBrush(glow);
  painter.drawEllipse(centre, radius, radius);
  painter.setBrush(QColor(255, 255, 210));
  painter.drawEllipse(centre, 1.5, 1.5);
}

void DrawTitle(QPainter &painter) {
  QFont title("IPAPMincho");
  title.setPixelSize(22);
  title.setBold(true);
  painter.setFont(title);
  painter.setPen(QColor(236, 240, 200));
  // The text boxes are fixed in pixels and span the banner's full height, so each line is centred
  // vertically.
  painter.drawText(QRect(64, 0, 120, kHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromUtf8("ルミナーレ"));
  QFont subtitle("IPAPGothic");
  subtitle.setPixelSize(10);
  painter.setFont(subtitle);
  painter.setPen(QColor(170, 200, 140));
  painter.drawText(QRect(182, 0, 88, kHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Sayloom Lumivane"));
}

bool WriteJpeg(const QImage &picture, const char *fileName) {
  std::FILE *file = std::fopen(fileName, "wb");
  if (!file)
    return false;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // jpeg_set_defaults comes after in_color_space is set, because it reads it. Quality 92 then
  // replaces the default tables, and TRUE limits them to baseline values.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 92, TRUE);
  jpeg_start_compress(&info, TRUE);
  // Format_RGB888 stores three bytes a pixel in R, G, B order, which matches input_components and
  // JCS_RGB.
  QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  while (info.next_scanline < info.image_height) {
    // libjpeg takes rows as non-const pointers but only reads them.
    auto *row = const_cast<JSAMPLE *>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // fclose's result counts toward success, because buffered bytes can fail to reach the file only
  // at that point.
  return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: dialog_picture FILE.jpg\n");
    return 2;
  }
  // A QGuiApplication must exist before fonts are used to draw text.
  QGuiApplication application(argc, argv);
  QImage picture(kWidth, kHeight, QImage::Format_RGB32);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawSky(painter);
  const struct {
    double x, y, radius;
  } fireflies[] = {{18, 12, 9}, {40, 25, 7}, {58, 9, 5}, {238, 24, 6}, {262, 11, 8}};
  for (const auto &firefly : fireflies)
    DrawFirefly(painter, QPointF(firefly.x, firefly.y), firefly.radius);
  DrawTitle(painter);
  // Painting ends before the picture is read for encoding.
  painter.end();
  if (!WriteJpeg(picture, argv[1])) {
    std::fprintf(stderr, "dialog_picture: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
