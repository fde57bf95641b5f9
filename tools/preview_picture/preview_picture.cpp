// preview_picture FILE.jpg: draws the preview's still picture, a moment of the running saver
// (fireflies with their glows and red kana over a dim night picture), as a 430 x 240 baseline
// JFIF JPEG.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <jpeglib.h>
#include <random>

namespace {

constexpr int kWidth = 430;
constexpr int kHeight = 240;

void DrawNight(QPainter &painter) {
  QLinearGradient sky(0, 0, 0, kHeight);
  sky.setColorAt(0, QColor(6, 10, 32));
  sky.setColorAt(0.7, QColor(14, 22, 44));
  sky.setColorAt(1, QColor(8, 16, 18));
  painter.fillRect(0, 0, kWidth, kHeight, sky);
  std::mt19937 random(7);
  for (int i = 0; i < 60; ++i) {
    int shade = 60 + static_cast<int>(random() % 80);
    painter.fillRect(static_cast<int>(random() % kWidth), static_cast<int>(random() % 150), 1, 1,
                     QColor(shade, shade, shade + 20));
  }
  QPainterPath hills;
  hills.moveTo(0, kHeight);
  hills.lineTo(0, 185);
  hills.cubicTo(90, 160, 160, 200, 250, 178);
  hills.cubicTo(320, 162, 380, 190, kWidth, 172);
  hills.lineTo(kWidth, kHeight);
  painter.fillPath(hills, QColor(4, 12, 10));
}

void DrawFirefly(QPainter &painter, QPointF centre, const QString &kana) {
  QRadialGradient glow(centre, 22);
  glow.setColorAt(0, QColor(220, 255, 120, 200));
  glow.setColorAt(0.35, QColor(150, 230, 60, 90));
  glow.setColorAt(1, QColor(80, 160, 20, 0));
  painter.setPen(Qt::NoPen);
  painter.setBrush(glow);
  painter.drawEllipse(centre, 22, 22);
  painter.setBrush(QColor(255, 255, 200));
  painter.drawEllipse(centre, 3, 3);
  painter.setPen(QColor(230, 30, 30));
  QRectF cell(centre.x() - 12, centre.y() - 12, 24, 24);
  painter.drawText(cell, Qt::AlignCenter, kana);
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
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  while (info.next_scanline < info.image_height) {
    auto *row = const_cast<JSAMPLE *>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: preview_picture FILE.jpg\n");
    return 2;
  }
  QGuiApplication application(argc, argv);
  QImage picture(kWidth, kHeight, QImage::Format_RGB32);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawNight(painter);
  QFont font("IPAGothic");
  font.setPixelSize(18);
  font.setBold(true);
  painter.setFont(font);
  const struct {
    double x, y;
    const char *kana;
  } fireflies[] = {{48, 60, "い"},   {112, 128, "し"}, {170, 44, "の"}, {226, 150, "う"},
                   {290, 82, "え"},  {352, 136, "に"}, {396, 52, "も"}, {82, 196, "さ"},
                   {318, 200, "ん"}, {250, 30, "ね"}};
  for (const auto &firefly : fireflies)
    DrawFirefly(painter, QPointF(firefly.x, firefly.y), QString::fromUtf8(firefly.kana));
  painter.end();
  if (!WriteJpeg(picture, argv[1])) {
    std::fprintf(stderr, "preview_picture: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
