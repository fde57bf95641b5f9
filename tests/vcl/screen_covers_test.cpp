// A full-screen form covers every monitor but the one that shows its picture with a black window
// of its own, follows monitors that come and go, and lets go of them with its full screen. (A
// change of primary is not shown here: emitted by hand, Qt moves the form's window, as it does
// not for a real one.)
#include "platform/vcl/form_widget.h"

#include "tests/support/files.h"
#include "vcl_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Three monitors on Qt's offscreen platform: the primary, one to its right and one below it.
struct ThreeScreens {
  ThreeScreens() {
    const std::filesystem::path config = support::FreshFolder("screens") / "screens.json";
    std::ofstream(config) << R"({"screens": [
      {"name": "primary", "x": 0, "y": 0, "width": 1920, "height": 1080},
      {"name": "right", "x": 1920, "y": 0, "width": 1280, "height": 1024},
      {"name": "below", "x": 0, "y": 1080, "width": 800, "height": 600}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
  }
  ~ThreeScreens() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }
};

class TCoveringForm : public TForm {
public:
  explicit TCoveringForm(TComponent *owner) : TForm(owner) {}
};

class ScreenCoversTest : private ThreeScreens, public VclTest {};

// Rectangles top to bottom, then left to right.
std::vector<QRect> Sorted(std::vector<QRect> rectangles) {
  std::sort(rectangles.begin(), rectangles.end(), [](const QRect &a, const QRect &b) {
    return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x());
  });
  return rectangles;
}

// The shown top-level windows other than the form, each as the rectangle it covers, and whether
// all of them show black.
std::vector<QRect> Covers(QWidget *form, bool *black) {
  QCoreApplication::processEvents();
  std::vector<QRect> covers;
  *black = true;
  for (QWidget *window : QApplication::topLevelWidgets()) {
    if (window == form || !window->isVisible())
      continue;
    covers.push_back(window->geometry());
    const QImage shown = window->grab().toImage();
    *black = *black && shown.pixel(0, 0) == 0xFF000000u &&
             shown.pixel(shown.width() - 1, shown.height() - 1) == 0xFF000000u;
  }
  return Sorted(covers);
}

TEST_F(ScreenCoversTest, EveryMonitorButThePrimaryIsCoveredBlackWhileTheFormIsFullScreen) {
  ASSERT_EQ(QGuiApplication::screens().size(), 3);
  QScreen *primary = QGuiApplication::primaryScreen();
  std::vector<QScreen *> others;
  std::vector<QRect> otherPlaces;
  for (QScreen *screen : QGuiApplication::screens())
    if (screen != primary) {
      others.push_back(screen);
      otherPlaces.push_back(screen->geometry());
    }
  otherPlaces = Sorted(otherPlaces);
  ASSERT_EQ(others.size(), 2u);
  TCoveringForm *form = nullptr;
  Application->CreateForm(form);
  win32::WindowSurface *surface = win32::FindWindowSurface(form->Handle());
  QWidget *widget = form->Widget();
  bool black = false;

  form->Show();
  EXPECT_TRUE(Covers(widget, &black).empty()) << "a window that is not full screen covers none";
  form->Hide();

  surface->EnterFullScreen(800, 600);
  form->Show();
  EXPECT_EQ(widget->geometry(), primary->geometry());
  EXPECT_EQ(Covers(widget, &black), otherPlaces);
  EXPECT_TRUE(black);

  // A monitor that goes is released; one that comes is covered.
  emit qGuiApp->screenRemoved(others[0]);
  EXPECT_EQ(Covers(widget, &black), std::vector<QRect>{others[1]->geometry()});
  emit qGuiApp->screenAdded(others[0]);
  EXPECT_EQ(Covers(widget, &black), otherPlaces);
  EXPECT_TRUE(black);
  // The picture's own monitor, gone and come back (a new screen to Qt), stays uncovered.
  emit qGuiApp->screenRemoved(primary);
  emit qGuiApp->screenAdded(primary);
  EXPECT_EQ(Covers(widget, &black), otherPlaces);

  surface->LeaveFullScreen();
  EXPECT_TRUE(Covers(widget, &black).empty()) << "released with the full screen";
  surface->EnterFullScreen(800, 600);
  EXPECT_EQ(Covers(widget, &black), otherPlaces);
  form->Hide();
  EXPECT_TRUE(Covers(widget, &black).empty()) << "released with the form's window";
}

} // namespace
