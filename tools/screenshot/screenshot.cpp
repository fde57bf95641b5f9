// screenshot FILE.png [WINDOW-ID]: saves the X screen (or one window) as a PNG.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: screenshot FILE.png [WINDOW-ID]\n");
    return 2;
  }
  QGuiApplication application(argc, argv);
  WId window = argc > 2 ? static_cast<WId>(std::strtoull(argv[2], nullptr, 10)) : 0;
  QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(window);
  if (picture.isNull() || !picture.save(argv[1], "PNG")) {
    std::fprintf(stderr, "screenshot: cannot grab or save %s\n", argv[1]);
    return 1;
  }
  return 0;
}
