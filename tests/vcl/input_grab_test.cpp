// A full-screen form holds the keyboard and pointer while it shows, lets a box over it take them,
// tries again for a while when another client holds them, and says when it runs without them.
#include "platform/vcl/form_widget.h"

#include "platform/vcl/platform_notices.h"
#include "vcl_fixture.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <string>
#include <vector>

namespace {

std::vector<std::string> notices;

class TGrabbingForm : public TForm {
public:
  explicit TGrabbingForm(TComponent *owner) : TForm(owner) {}
};

// A grabber that refuses the first `refusals` takes (another client holds the input) and logs
// what the window asked for.
struct ScriptedGrabber {
  int refusals = 0;
  std::vector<std::string> calls;

  vcl::InputGrabber Grabber() {
    return {[this](QWindow *) {
              calls.push_back(refusals > 0 ? "refused" : "take");
              return refusals-- <= 0;
            },
            [this](QWindow *) { calls.push_back("give"); }};
  }
};

class InputGrabTest : public VclTest {
protected:
  InputGrabTest() {
    notices.clear();
    vcl::SetNoticeSink([](const AnsiString &line) { notices.push_back(line); });
    vcl::SetInputGrabber(grabber_.Grabber());
    Application->CreateForm(form_);
    surface_ = win32::FindWindowSurface(form_->Handle());
  }
  ~InputGrabTest() override {
    vcl::SetInputGrabber({});
    vcl::SetNoticeSink(nullptr);
  }

  // Handles events until `done` holds, or a generous deadline passes.
  template <class Done> bool EventsUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }

  std::vector<std::string> Calls() const { return grabber_.calls; }

  ScriptedGrabber grabber_;
  TGrabbingForm *form_ = nullptr;
  win32::WindowSurface *surface_ = nullptr;
};

TEST_F(InputGrabTest, AFullScreenFormHoldsTheInputUntilABoxIsUpAndWhileItShows) {
  surface_->EnterFullScreen(800, 600);
  form_->Show();
  ASSERT_TRUE(EventsUntil([&] { return !grabber_.calls.empty(); }));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"take"}));

  QMessageBox box(QMessageBox::Warning, "box", "over the form", QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"take", "give"})) << "the box takes the input";
  box.hide();
  ASSERT_TRUE(EventsUntil([&] { return grabber_.calls.size() == 3; }));
  EXPECT_EQ(Calls().back(), "take") << "back once the box is gone";

  form_->Hide();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"take", "give", "take", "give"}));
  EXPECT_TRUE(notices.empty());
}

TEST_F(InputGrabTest, AGrabHeldElsewhereIsTriedAgainThenTheFormRunsWithoutItAndSaysSo) {
  struct Case {
    int refusals;
    std::vector<std::string> calls;
    std::size_t notices;
  } cases[] = {
      {3, {"refused", "refused", "refused", "take"}, 0},
      {1000, std::vector<std::string>(20, "refused"), 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.refusals);
    grabber_.calls.clear();
    grabber_.refusals = c.refusals;
    notices.clear();
    surface_->EnterFullScreen(800, 600);
    form_->Show();
    ASSERT_TRUE(EventsUntil([&] {
      return (!grabber_.calls.empty() && grabber_.calls.back() == "take") || !notices.empty();
    }));
    EXPECT_EQ(Calls(), c.calls);
    ASSERT_EQ(notices.size(), c.notices);
    if (c.notices) {
      EXPECT_EQ(notices[0], "full screen without the keyboard and pointer: another program "
                            "holds them");
    }
    surface_->LeaveFullScreen();
    form_->Hide();
  }
}

// The settings dialog and the preview are windows that are not full screen. A grab would be
// tried at once or at the first retry, which comes before the later timer.
TEST_F(InputGrabTest, AFormThatIsNotFullScreenTakesNothing) {
  form_->Show();
  ASSERT_TRUE(EventsUntil([&] { return form_->Widget()->windowHandle()->isExposed(); }));
  bool waited = false;
  QTimer::singleShot(300, [&] { waited = true; });
  ASSERT_TRUE(EventsUntil([&] { return waited; }));
  EXPECT_TRUE(Calls().empty());
}

} // namespace
