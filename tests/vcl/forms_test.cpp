/*
 * Tests for the form and application layer: how forms are created and freed, which form is the
 * main form, closing and halting, the idle loop, and how Qt key and mouse events reach form
 * handlers, including in full screen. Other tests check the font list and Qt's translations.
 * Events from owned components and form handlers go into one shared log. Each test compares that
 * log to a fixed order. The fixture clears the log and resets the form pointers, which CreateForm
 * fills in through a reference.
 */
#include "platform/vcl/forms.h"

#include "platform/vcl/form_widget.h"
#include "tests/support/end_check.h"
#include "vcl_fixture.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Shared log that every test reads; it lives at namespace scope, so the fixture must clear it
// before each test.
std::vector<std::string> events;

// Logs its Loaded call and its destruction under its name, so the log shows the order in which a
// form visits its owned components.
class TLoggingComponent : public TComponent {
public:
  TLoggingComponent(TComponent *owner, std::string name) : TComponent(owner), name_(name) {}
  ~TLoggingComponent() override { events.push_back("free " + name_); }
  void Loaded() override { events.push_back("loaded " + name_); }

private:
  std::string name_;
};

// Owns two logging components in creation order "first", "second", and logs OnCreate and
// OnDestroy, so one log holds the whole create and free sequence.
class TTestForm : public TForm {
public:
  explicit TTestForm(TComponent *owner) : TForm(owner) {
    new TLoggingComponent(this, "first");
    new TLoggingComponent(this, "second");
    OnCreate = [](TObject *) { events.push_back("create"); };
    OnDestroy = [](TObject *) { events.push_back("destroy"); };
  }
};

// Namespace-scope targets that Application->CreateForm fills through its reference parameter; they
// outlive each test and are reset by the fixture.
TTestForm *TestForm = nullptr;
TTestForm *OtherForm = nullptr;

} // namespace

class FormsTest : public VclTest {
protected:
  FormsTest() {
    events.clear();
    TestForm = nullptr;
    OtherForm = nullptr;
  }
};

// The first form created becomes the main form and is the only one with a handle. Each form runs
// Loaded on its components in creation order before OnCreate. Freeing runs OnDestroy, then frees
// the components in reverse order, then clears MainForm.
TEST_F(FormsTest, FirstFormIsTheMainFormMadeWithItsWindowAfterLoadedAndOnCreate) {
  Application->CreateForm(TestForm);
  Application->CreateForm(OtherForm);
  EXPECT_EQ(Application->MainForm(), TestForm);
  EXPECT_TRUE(TestForm->HandleAllocated());
  EXPECT_FALSE(OtherForm->HandleAllocated());
  EXPECT_EQ(events, (std::vector<std::string>{"loaded first", "loaded second", "create",
                                              "loaded first", "loaded second", "create"}));
  events.clear();
  TestForm->Free();
  EXPECT_EQ(events, (std::vector<std::string>{"destroy", "free second", "free first"}));
  EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(FormsTest, ExceptionLeavingOnCreateIsShownAndTheFormStillMade) {
  // The title is converted to CP932; Messages() hands shown messages back as UTF-8
  // "title<TAB>text" lines.
  Application->SetTitle(win32::Utf8ToCp932("ルミナーレ"));
  TForm *form = nullptr;
  struct TFailingForm : TForm {
    explicit TFailingForm(TComponent *owner) : TForm(owner) {
      OnCreate = [](TObject *) { throw EConvertError(win32::Utf8ToCp932("作れません")); };
    }
  };
  TFailingForm *failing = nullptr;
  // The exception thrown by OnCreate never reaches the test: CreateForm shows it, still fills in
  // `failing`, and still makes it the main form.
  Application->CreateForm(failing);
  form = failing;
  EXPECT_NE(form, nullptr);
  EXPECT_EQ(Application->MainForm(), form);
  EXPECT_EQ(Messages(), "ルミナーレ\t作れません\n");
}

TEST_F(FormsTest, ClosingTheMainFormAsksOnCloseAndEndsTheApplicationWithoutFreeingIt) {
  Application->CreateForm(TestForm);
  TCloseAction answer = caNone;
  int asked = 0;
  // OnClose always receives caHide first. caNone keeps the application running. With caFree the
  // main form ends the application but stays allocated and stays the main form.
  TestForm->OnClose = [&](TObject *, TCloseAction &action) {
    EXPECT_EQ(action, caHide);
    action = answer;
    ++asked;
  };
  TestForm->Close();
  EXPECT_FALSE(Application->Terminated());
  answer = caFree;
  TestForm->Close();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Application->MainForm(), TestForm);
}

TEST_F(FormsTest, IdleRepeatsWhileNotDoneAndOtherwiseWaitsForTheNextMessage) {
  Application->CreateForm(TestForm);
  TApplicationEvents idleEvents(nullptr);
  int calls = 0;
  int depth = 0;
  int callsWhenMessageCame = -1;
  // `done` arrives true on each call, and `depth` shows the handler is never re-entered through
  // ProcessMessages. Calls 1 and 2 clear `done`, so Run calls again at once. Call 3 leaves it set
  // and arms a 30 ms timer, so Run waits. The timer records 3, and then call 4 terminates.
  idleEvents.OnIdle = [&](TObject *, bool &done) {
    EXPECT_TRUE(done);
    EXPECT_EQ(depth++, 0);
    ++calls;
    Application->ProcessMessages(); // never starts another idle call
    if (calls < 3)
      done = false;
    else if (calls == 3)
      QTimer::singleShot(30, [&] { callsWhenMessageCame = calls; });
    else
      Application->Terminate();
    --depth;
  };
  Application->Run();
  EXPECT_EQ(callsWhenMessageCame, 3);
  EXPECT_EQ(calls, 4);
}

// The check, made before the form, is freed after it.
TEST_F(FormsTest, HaltFreesTheFormsAndExitsWithTheCode) {
  // The "threadsafe" style runs the child by re-executing the test binary rather than forking a
  // process that already has Qt threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        support::CheckAtEnd([] {
          return events == std::vector<std::string>{"destroy", "free second", "free first"} &&
                 Application->MainForm() == nullptr;
        });
        Application->CreateForm(TestForm);
        events.clear();
        Halt(1);
      },
      testing::ExitedWithCode(1), "");
}

TEST_F(FormsTest, KeysReachTheFormAsVirtualKeysAndTypedBytes) {
  Application->CreateForm(TestForm);
  std::vector<int> down;
  std::vector<int> typed;
  // OnKeyDown receives the virtual key; OnKeyPress receives each CP932 byte of the typed text, one
  // call per byte.
  TestForm->OnKeyDown = [&](TObject *, WORD &key, TShiftState) { down.push_back(key); };
  TestForm->OnKeyPress = [&](TObject *, char &key) {
    typed.push_back(static_cast<unsigned char>(key));
  };
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    int virtualKey;
    std::vector<int> bytes;
  } cases[] = {
      {Qt::Key_A, Qt::NoModifier, "a", 'A', {'a'}},
      {Qt::Key_Delete, Qt::NoModifier, "\x7f", VK_DELETE, {}},
      {Qt::Key_C, Qt::ControlModifier, "\x03", 'C', {3}},
      {Qt::Key_Return, Qt::NoModifier, "\r", VK_RETURN, {13}},
      {Qt::Key_Escape, Qt::NoModifier, "\x1b", VK_ESCAPE, {27}},
      {Qt::Key_Left, Qt::NoModifier, "", VK_LEFT, {}},
      {Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("ほ"), -1, {0x82, 0xD9}},
  };
  for (const Case &c : cases) {
    down.clear();
    typed.clear();
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
    QCoreApplication::sendEvent(TestForm->Widget(), &press);
    // A negative virtualKey means no OnKeyDown at all. For example, the "ほ" case gives no key-down
    // but two key-press calls with 0x82 and 0xD9. Delete and Left give a key-down but no typed
    // bytes.
    EXPECT_EQ(down, c.virtualKey < 0 ? std::vector<int>{} : std::vector<int>{c.virtualKey})
        << c.key;
    EXPECT_EQ(typed, c.bytes) << c.key;
  }
}

TEST_F(FormsTest, ExceptionLeavingAnInputHandlerIsShownAndGoesNoFurther) {
  Application->SetTitle("T");
  Application->CreateForm(TestForm);
  // The throw happens inside sendEvent. The widget shows it under the title "T" and returns
  // normally, so no further handler runs.
  TestForm->OnKeyPress = [](TObject *, char &) { throw Exception("typed"); };
  QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
  QCoreApplication::sendEvent(TestForm->Widget(), &press);
  EXPECT_EQ(Messages(), "T\ttyped\n");
}

TEST_F(FormsTest, FullScreenShowsTheModeWithBarsAndMapsTheMouseIntoIt) {
  Application->CreateForm(TestForm);
  auto *surface = win32::FindWindowSurface(TestForm->Handle());
  ASSERT_NE(surface, nullptr);
  int screenWidth = Screen->Width();
  // Entering full screen makes Screen report the mode size, 800x600, rather than the monitor size.
  surface->EnterFullScreen(800, 600);
  TestForm->Show();
  EXPECT_EQ(Screen->Width(), 800);
  EXPECT_EQ(Screen->Height(), 600);
  // The 600 rows are scaled to 900, a factor of 1.5, so the picture is 1200 wide and centred. That
  // leaves black bars at x 0–199 and x 1400–1599, which is what the three grabbed pixels check.
  TestForm->Widget()->setGeometry(0, 0, 1600, 900); // a 16:9 screen: bars left and right
  EXPECT_EQ(TestForm->ClientWidth(), 800);
  EXPECT_EQ(TestForm->ClientHeight(), 600);

  std::vector<std::uint32_t> grey(800 * 600, 0xFF808080u);
  // Each pixel is one opaque mid-grey 32-bit value, with a stride of 800*4 bytes per row.
  surface->ShowImage(grey.data(), 800, 600, 800 * 4, nullptr);
  QImage shown = TestForm->Widget()->grab().toImage();
  EXPECT_EQ(shown.pixel(100, 450) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(shown.pixel(800, 450) & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(shown.pixel(1500, 450) & 0xFFFFFF, 0x000000u);

  std::vector<std::pair<int, int>> moves;
  TestForm->OnMouseMove = [&](TObject *, TShiftState, int x, int y) { moves.push_back({x, y}); };
  // Positions outside the window (the grabbed pointer on another monitor) map the same way.
  for (QPointF point : {QPointF(200, 0), QPointF(800, 450), QPointF(1399, 899), QPointF(-400, -300),
                        QPointF(2000, 1200)}) {
    // Each point maps as ((x-200)/1.5, y/1.5), truncated and not clamped. For example, (1399,899)
    // gives (799,599) and (2000,1200) gives (1200,800).
    QMouseEvent move(QEvent::MouseMove, point, point, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(TestForm->Widget(), &move);
  }
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{
                       {0, 0}, {400, 300}, {799, 599}, {-400, -200}, {1200, 800}}));

  surface->LeaveFullScreen();
  // Leaving full screen restores the width Screen reported before.
  EXPECT_EQ(Screen->Width(), screenWidth);
}

TEST_F(FormsTest, FontsListTheJapaneseWindowsFacesBesideTheirInstalledStandIns) {
  const std::vector<AnsiString> &fonts = Screen->Fonts();
  auto listed = [&fonts](const char *utf8) {
    return std::find(fonts.begin(), fonts.end(), win32::Utf8ToCp932(utf8)) != fonts.end();
  };
  for (const char *face : {"IPAMincho", "IPAPMincho", "IPAGothic", "IPAPGothic", "ＭＳ 明朝",
                           "ＭＳ Ｐ明朝", "ＭＳ ゴシック", "ＭＳ Ｐゴシック"})
    EXPECT_TRUE(listed(face)) << face;
  // The ASCII spellings are matched when drawn, not listed.
  EXPECT_FALSE(listed("MS Mincho"));
  // The list must be sorted by AnsiString ordering, and adjacent_find checks that no face appears
  // twice.
  EXPECT_TRUE(std::is_sorted(fonts.begin(), fonts.end()));
  EXPECT_EQ(std::adjacent_find(fonts.begin(), fonts.end()), fonts.end());
}

// X reports no pointer position until the pointer moves; the platform tells a window that
// appears under it at once (Qt's offscreen platform, which these tests run on, may tell it too).
TEST_F(FormsTest, AFormShownFullScreenIsToldWhereThePointerIs) {
  Application->CreateForm(TestForm);
  std::vector<std::pair<int, int>> moves;
  TestForm->OnMouseMove = [&](TObject *, TShiftState, int x, int y) { moves.push_back({x, y}); };
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  QCursor::setPos(screen.center());
  win32::FindWindowSurface(TestForm->Handle())->EnterFullScreen(400, 300);
  TestForm->Show();
  // The pointer position arrives as a posted message, so nothing has been reported by the time
  // Show returns.
  EXPECT_TRUE(moves.empty()) << "told as a message, after the show";
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  const QPoint centre = screen.center();
  // The whole 400x300 mode is scaled over the screen. On an 800x600 screen, for instance, the
  // centre (400,300) maps to (200,150).
  const std::pair<int, int> pointer{centre.x() * 400 / screen.width(),
                                    centre.y() * 300 / screen.height()};
  ASSERT_FALSE(moves.empty());
  // Every reported move, whether one or several, must be at the pointer's mapped position.
  for (const std::pair<int, int> &move : moves)
    EXPECT_EQ(move, pointer);
}

TEST_F(FormsTest, QtsOwnTranslationsSpeakTheUsersLanguage) {
  // The unique_ptr owns the installed translator and keeps it alive while the test translates. A
  // null result means no Japanese translation was found.
  std::unique_ptr<QTranslator> japanese =
      vcl::InstallQtTranslations(QLocale(QLocale::Japanese, QLocale::Japan));
  ASSERT_NE(japanese, nullptr) << "Qt's Japanese translations are installed";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "キャンセル");
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), "開く");
  EXPECT_EQ(QCoreApplication::translate("QFontDialog", "Sample"), "サンプル");
}
