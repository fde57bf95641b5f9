/*
 * Implements forms, the application object with its message loop, the screen object and the
 * program's scope, all over Qt. ApplicationScope makes the Qt application only when a display
 * probe succeeds, then the TApplication and TScreen it publishes in the globals Application and
 * Screen; its destructor clears them in reverse. CreateForm goes through FormCreated, where a form
 * made while there is no main form becomes the main form. Run shows that form and alternates
 * handling events, freeing released forms and idle handlers until Terminate sets the flag. Event
 * handlers run through Guarded, so an escaping exception becomes a message box through
 * HandleException.
 */
#include "platform/vcl/forms.h"

#include "platform/vcl/dialogs.h"
#include "platform/vcl/display.h"
#include "platform/vcl/form_widget.h"
#include "platform/vcl/qt_font.h"
#include "platform/vcl/termination_signals.h"
#include "platform/vcl/window_frame.h"
#include "platform/win32/file_names.h"
#include "platform/win32/gdi_glyphs.h"
#include "platform/win32/kernel32.h"
#include "platform/win32/user32.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fontconfig/fontconfig.h>

// Set by ApplicationScope for its lifetime and null outside it; each use of Application in this
// file checks for null first.
TApplication *Application = nullptr;
TScreen *Screen = nullptr;

namespace {

// A function-local static, so it exists on first use whatever the order of static initialization;
// it holds every argv entry converted to code page 932, index 0 included.
std::vector<std::string> &Arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

// Overrides what TScreen::Width and Height report; it is set and cleared only through
// vcl::SetFullScreenMode and ClearFullScreenMode.
struct FullScreenMode {
  bool active = false;
  int width = 0;
  int height = 0;
};

FullScreenMode fullScreenMode;

// The application's own window: made on first use, never shown.
std::unique_ptr<QWindow> applicationWindow;

} // namespace

// ---------------------------------------------------------------------------------------------
// TForm

TForm::TForm(TComponent *AOwner) : TWinControl(AOwner) {
  // A form starts hidden; VisibleChanging makes its handle when it is first shown.
  visible_ = false;
  SetWidget(new vcl::FormWidget(this));
  SetColor(clBtnFace);
}

// OnDestroy runs before the owned components are destroyed, so the handler can still reach them;
// the surface registered in CreateHandle is then unregistered.
TForm::~TForm() {
  BeforeDestruction();
  DestroyComponents();
  if (HandleAllocated())
    win32::UnregisterWindowSurface(Handle());
}

void TForm::SetCaption(const AnsiString &caption) {
  caption_ = caption;
  Widget()->setWindowTitle(vcl::ToQString(caption));
}

// Only stored: the frame changes at the next CreateParams and CreateHandle, which read
// borderStyle_.
void TForm::SetBorderStyle(TBorderStyle style) { borderStyle_ = style; }

// Separates only a popup (bsNone) from a captioned window; CreateHandle chooses the real Qt flags.
void TForm::CreateParams(TCreateParams &Params) {
  Params.Style = borderStyle_ == bsNone ? WS_POPUP : WS_CAPTION;
}

namespace {

// The frame of a border: only a sizeable one can be dragged to another size (and so maximized);
// a dialog's caption has only the close button.
vcl::WindowFrame FrameOf(TBorderStyle style, TBorderIcons icons) {
  // A dialog drops minimize and maximize whatever the icons say, so bsDialog with all three icons
  // yields the system menu and its close button only.
  const bool dialog = style == bsDialog;
  return {.sizeable = style == bsSizeable,
          .systemMenu = (icons & biSystemMenu) != 0,
          .minimize = !dialog && (icons & biMinimize) != 0,
          .maximize = !dialog && (icons & biMaximize) != 0};
}

// Minimize and maximize buttons need the system menu as well; for example, icons of biMinimize
// alone give a title bar with no buttons.
Qt::WindowFlags QtFlagsOf(TBorderStyle style, const vcl::WindowFrame &frame) {
  Qt::WindowFlags flags = style == bsDialog ? Qt::Dialog : Qt::Window;
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (frame.systemMenu)
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (frame.systemMenu && frame.minimize)
    flags |= Qt::WindowMinimizeButtonHint;
  if (frame.systemMenu && frame.maximize)
    flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

} // namespace

// Flags and a fixed size are set before TWinControl::CreateHandle makes the native window, and
// SetWindowFrame comes after because it works on that window. Registering the widget as the
// handle's surface is undone in the destructor.
void TForm::CreateHandle(const TCreateParams &Params) {
  QWidget *widget = Widget();
  const vcl::WindowFrame frame = FrameOf(borderStyle_, borderIcons_);
  if (borderStyle_ == bsNone)
    widget->setWindowFlags(widget->windowFlags() | Qt::FramelessWindowHint);
  else
    widget->setWindowFlags(QtFlagsOf(borderStyle_, frame));
  // A frame that is not sizeable is pinned at the widget's present size.
  if (borderStyle_ != bsNone && !frame.sizeable)
    widget->setFixedSize(widget->size());
  TWinControl::CreateHandle(Params);
  if (borderStyle_ != bsNone)
    vcl::SetWindowFrame(widget, frame);
  win32::RegisterWindowSurface(Handle(), static_cast<vcl::FormWidget *>(widget));
}

// Hiding takes effect at once; showing first makes the handle so that OnShow runs with a native
// window, and only then shows the widget.
void TForm::VisibleChanging(bool visible) {
  auto *widget = static_cast<vcl::FormWidget *>(Widget());
  if (!visible) {
    widget->hide();
    return;
  }
  HandleNeeded();
  if (OnShow)
    vcl::Guarded(this, [this] { OnShow(this); });
  widget->ShowAsDue();
}

// The action defaults to caHide and OnClose may change it. A main form ends the application
// whatever the action is, unless it is caNone, and is not freed here. caFree and any other
// unlisted value release the form, which defers its deletion to FreeReleasedForms.
void TForm::Close() {
  TCloseAction action = caHide;
  if (OnClose)
    OnClose(this, action);
  if (action == caNone)
    return;
  if (Application && Application->MainForm() == this)
    Application->Terminate();
  else if (action == caHide)
    Hide();
  else if (action == caMinimize)
    Widget()->showMinimized();
  else
    Release();
}

// Without an Application the form is not freed at all.
void TForm::Release() {
  if (Application)
    Application->ReleaseForm(this);
}

// Every component's Loaded runs before OnCreate, so the handler sees loaded components.
void TForm::AfterConstruction() {
  for (int i = 0; i < ComponentCount(); ++i)
    Components(i)->Loaded();
  if (OnCreate)
    vcl::Guarded(this, [this] { OnCreate(this); });
}

// The flag lets an explicit call and the destructor's call share a single run of OnDestroy.
void TForm::BeforeDestruction() {
  if (destroyHandled_)
    return;
  destroyHandled_ = true;
  if (OnDestroy)
    vcl::Guarded(this, [this] { OnDestroy(this); });
}

// The key is passed by reference, so the handler may change or clear it for the caller.
void TForm::KeyDown(WORD &key, TShiftState shift) {
  if (OnKeyDown)
    vcl::Guarded(this, [&] { OnKeyDown(this, key, shift); });
}

void TForm::KeyPress(char &key) {
  if (OnKeyPress)
    vcl::Guarded(this, [&] { OnKeyPress(this, key); });
}

void TForm::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove)
    vcl::Guarded(this, [&] { OnMouseMove(this, shift, x, y); });
}

// ---------------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication() : TComponent(nullptr) {}

// The forms and other components go before the hidden application window.
TApplication::~TApplication() {
  DestroyComponents();
  applicationWindow.reset();
}

AnsiString TApplication::ExeName() const { return win32::ProgramPath(); }

// Made lazily and never shown; RequireDisplay runs before the QWindow is created, and the window's
// native id serves as the HWND.
HWND TApplication::Handle() {
  if (!applicationWindow) {
    vcl::RequireDisplay();
    applicationWindow = std::make_unique<QWindow>();
    applicationWindow->create();
  }
  return static_cast<HWND>(applicationWindow->winId());
}

// Only removals matter. A destroyed form also leaves releasedForms_, so FreeReleasedForms never
// frees it a second time.
void TApplication::Notification(TComponent *component, TOperation operation) {
  if (operation != opRemove)
    return;
  // A program whose main form is gone has nothing left to run.
  if (component == mainForm_) {
    mainForm_ = nullptr;
    Terminate();
  }
  std::erase(releasedForms_, component);
}

// AfterConstruction runs here rather than in the constructor, so the reference that CreateForm has
// already set is valid inside OnCreate.
void TApplication::FormCreated(TForm *form) {
  form->AfterConstruction();
  if (!mainForm_) {
    mainForm_ = form;
    form->HandleNeeded();
  }
}

// Each pass first handles waiting events without blocking. Idle runs only when none were handled,
// and if Done came back false, a one-millisecond timer is started so that the blocking wait after
// it returns soon. Released forms are freed after each batch, outside any of their own handlers.
void TApplication::Run() {
  if (!mainForm_)
    return;
  QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
  // An idle handler that asks to be called again is called at the next message or after at most
  // a millisecond, the resolution of the clock it waits on, instead of in a busy loop.
  QTimer idleAgain;
  idleAgain.setSingleShot(true);
  idleAgain.setTimerType(Qt::PreciseTimer);
  idleAgain.setInterval(1);
  mainForm_->Show();
  while (!terminated_) {
    bool handled = dispatcher->processEvents(QEventLoop::AllEvents);
    FreeReleasedForms();
    if (terminated_ || handled)
      continue;
    if (!Idle())
      idleAgain.start();
    dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    FreeReleasedForms();
  }
}

// wakeUp makes a blocking WaitForMoreEvents return, so Run sees the flag at once; without a
// dispatcher, only the flag is set.
void TApplication::Terminate() {
  terminated_ = true;
  if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
    dispatcher->wakeUp();
}

// The hook runs first, then the pending events; neither Idle nor FreeReleasedForms runs here.
void TApplication::ProcessMessages() {
  if (messagePumpHook_)
    messagePumpHook_();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The list is copied so that handlers which create or destroy TApplicationEvents, each of which
// adds or removes itself, cannot disturb the loop. Done starts true, and any handler may clear it
// for the handlers after it.
bool TApplication::Idle() {
  bool done = true;
  std::vector<TApplicationEvents *> listeners = applicationEvents_;
  for (TApplicationEvents *events : listeners) {
    if (events->OnIdle)
      vcl::Guarded(events, [&] { events->OnIdle(events, done); });
  }
  return done;
}

void TApplication::AddApplicationEvents(TApplicationEvents *events) {
  applicationEvents_.push_back(events);
}

void TApplication::RemoveApplicationEvents(TApplicationEvents *events) {
  std::erase(applicationEvents_, events);
}

// A form released twice is listed only once, so it is freed only once.
void TApplication::ReleaseForm(TForm *form) {
  if (std::find(releasedForms_.begin(), releasedForms_.end(), form) == releasedForms_.end())
    releasedForms_.push_back(form);
}

// The list is swapped out first, so a form released while another is being freed goes into a fresh
// list and is freed at the next call.
void TApplication::FreeReleasedForms() {
  std::vector<TForm *> released;
  released.swap(releasedForms_);
  for (TForm *form : released)
    form->Free();
}

// Rethrows the exception now being handled, so it must be called inside a catch block; otherwise
// std::terminate runs. An exception not derived from std::exception is shown with a fixed message.
void TApplication::HandleException(TObject *) {
  try {
    throw;
  } catch (const std::exception &error) {
    ShowException(error);
  } catch (...) {
    ShowException(Exception(win32::Utf8ToCp932("不明な例外")));
  }
}

// An Exception's Message, already in code page 932, is preferred over what().
void TApplication::ShowException(const std::exception &error) {
  auto *exception = dynamic_cast<const Exception *>(&error);
  AnsiString text = exception ? exception->Message : AnsiString(error.what());
  MessageBox(text, title_, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const AnsiString &text, const AnsiString &caption, UINT flags) {
  // The owner is the main form only if its handle already exists, so no window is created just for
  // the box.
  HWND owner = mainForm_ && mainForm_->HandleAllocated() ? mainForm_->Handle() : 0;
  return MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
}

// ---------------------------------------------------------------------------------------------
// TApplicationEvents

TApplicationEvents::TApplicationEvents(TComponent *AOwner) : TComponent(AOwner) {
  // A TApplicationEvents made while there is no Application never receives idle calls.
  if (Application)
    Application->AddApplicationEvents(this);
}

TApplicationEvents::~TApplicationEvents() {
  if (Application)
    Application->RemoveApplicationEvents(this);
}

// ---------------------------------------------------------------------------------------------
// TScreen

TScreen::TScreen() : TComponent(nullptr) {}

// The full-screen size takes precedence; with no primary screen, the width is 0.
int TScreen::Width() const {
  if (fullScreenMode.active)
    return fullScreenMode.width;
  QScreen *screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 0;
}

int TScreen::Height() const {
  if (fullScreenMode.active)
    return fullScreenMode.height;
  QScreen *screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

// Every family name fontconfig knows, each language variant too, as far as code page 932 can
// hold it (a name it cannot hold could never be chosen or stored), and each Japanese Windows face
// whose stand-in is among them, since GDI draws that name.
const std::vector<AnsiString> &TScreen::Fonts() {
  // The list is read once and cached, so fonts installed later are not seen. An empty pattern
  // lists every font, and index n walks each font's several family names. Sorting and unique merge
  // the duplicates that many faces of one family produce.
  if (fontsRead_)
    return fonts_;
  fontsRead_ = true;
  std::vector<std::string> families;
  FcPattern *pattern = FcPatternCreate();
  FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet *set = FcFontList(nullptr, pattern, objects);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8 *family = nullptr;
    for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
      families.emplace_back(reinterpret_cast<const char *>(family));
  }
  if (set)
    FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  for (const win32::FaceStandIn &standIn : win32::JapaneseFaceStandIns())
    if (std::find(families.begin(), families.end(), standIn.Family) != families.end())
      families.push_back(standIn.WindowsFace);
  for (const std::string &name : families)
    if (win32::FitsCp932(name))
      fonts_.push_back(win32::Utf8ToCp932(name));
  std::sort(fonts_.begin(), fonts_.end());
  fonts_.erase(std::unique(fonts_.begin(), fonts_.end()), fonts_.end());
  return fonts_;
}

// ---------------------------------------------------------------------------------------------
// Program end and command line

void Halt(int code) {
  // Destroying the components runs the forms' OnDestroy and destructors. std::_Exit then skips
  // atexit handlers and static destructors, so C streams are flushed by hand first.
  if (Application)
    Application->DestroyComponents();
  std::fflush(nullptr);
  std::_Exit(code);
}

// ParamStr(0) comes from the program's path, not from argv[0]; any index outside the arguments
// gives an empty string. For example, argc 3 gives a ParamCount of 2, and argc 0 gives 0.
AnsiString ParamStr(int index) {
  if (index == 0)
    return win32::ProgramPath();
  if (index < 0 || index >= static_cast<int>(Arguments().size()))
    return AnsiString();
  return Arguments()[static_cast<std::size_t>(index)];
}

int ParamCount() { return std::max(0, static_cast<int>(Arguments().size()) - 1); }

namespace vcl {

// argc and argv live here because QApplication keeps references to them for as long as it exists;
// argv ends with the customary null entry.
struct ApplicationScope::State {
  int argc;
  std::vector<char *> argv;
  std::unique_ptr<QApplication> qt;
  std::unique_ptr<QTranslator> translations;
  std::unique_ptr<TApplication> application;
  std::unique_ptr<TScreen> screen;
  std::unique_ptr<TerminationSignals> endingSignals;
};

namespace {

// Without a GUI application (no usable display) the cursor is left alone.
void ApplyCursor(bool hidden) {
  if (!QGuiApplication::instance())
    return;
  if (hidden)
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
  else
    QGuiApplication::restoreOverrideCursor();
}

// A folder the program was given that no file name can carry ends the program with this box.
void ReportUncarriedPath(const std::string &utf8Message) {
  std::string caption = Application ? win32::Cp932ToUtf8(Application->Title()) : std::string();
  vcl::MessageBoxUtf8(caption, utf8Message, MB_OK | MB_ICONSTOP);
}

} // namespace

// The arguments are stored first. A QApplication is made only if none exists and the display is
// usable, and translations only when an application exists. Application and Screen are published
// before the win32 listeners are set; a cursor that is already hidden is applied at once, and the
// termination signals come last.
ApplicationScope::ApplicationScope(int argc, char **argv) : state_(std::make_unique<State>()) {
  Arguments().clear();
  for (int i = 0; i < argc; ++i)
    Arguments().push_back(win32::Utf8ToCp932(argv[i])); // the system holds code page 932
  state_->argc = argc;
  state_->argv.assign(argv, argv + argc);
  state_->argv.push_back(nullptr);
  if (!QApplication::instance()) {
    DisplayProbe display;
    if (display.Usable())
      state_->qt = std::make_unique<QApplication>(state_->argc, state_->argv.data());
  }
  if (QApplication::instance())
    state_->translations = InstallQtTranslations(QLocale::system());
  state_->application = std::make_unique<TApplication>();
  state_->screen = std::make_unique<TScreen>();
  Application = state_->application.get();
  Screen = state_->screen.get();
  win32::SetCursorListener(ApplyCursor);
  win32::SetUncarriedPathReport(ReportUncarriedPath);
  if (win32::CursorHidden())
    ApplyCursor(true);
  state_->endingSignals = std::make_unique<TerminationSignals>();
}

namespace {
// Non-const arrays, because argv is char **.
char programName[] = "program";
char *defaultArguments[] = {programName, nullptr};
} // namespace

// Tests and tools keep the signals' usual effect.
ApplicationScope::ApplicationScope() : ApplicationScope(1, defaultArguments) {
  state_->endingSignals.reset();
}

// Application is destroyed, and its forms with it, before the global goes null. The listeners are
// cleared so that win32 no longer calls into this scope. State's members then go in reverse order,
// so the translator is removed before the QApplication.
ApplicationScope::~ApplicationScope() {
  state_->application.reset();
  Application = nullptr;
  state_->screen.reset();
  Screen = nullptr;
  win32::SetCursorListener(nullptr);
  win32::SetUncarriedPathReport(nullptr);
  ClearFullScreenMode();
  // Last, once every form (and what it held, such as the audio device) is gone.
  state_->endingSignals.reset();
}

// Null if the load or the install fails. installTranslator does not take ownership, so the caller
// must keep the returned object alive.
std::unique_ptr<QTranslator> InstallQtTranslations(const QLocale &locale) {
  auto translations = std::make_unique<QTranslator>();
  if (!translations->load(locale, "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translations.get()))
    return nullptr;
  return translations;
}

// Every exception is caught; HandleException rethrows it inside this catch to tell its kind apart.
// With no Application the exception is dropped.
void Guarded(TObject *sender, const std::function<void()> &handler) {
  try {
    handler();
  } catch (...) {
    if (Application)
      Application->HandleException(sender);
  }
}

void SetFullScreenMode(int width, int height) { fullScreenMode = {true, width, height}; }

void ClearFullScreenMode() { fullScreenMode = {}; }

} // namespace vcl
