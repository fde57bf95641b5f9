// Forms, the application object with its message loop and idle event, and the screen object.
#pragma once

#include "platform/vcl/controls.h"

#include <memory>
#include <vector>

class QLocale;
class QTranslator;

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

// The caption's buttons: a set, bit per icon.
using TBorderIcons = unsigned;
constexpr TBorderIcons biSystemMenu = 1;
constexpr TBorderIcons biMinimize = 2;
constexpr TBorderIcons biMaximize = 4;

using TCloseEvent = std::function<void(TObject *Sender, TCloseAction &Action)>;
using TIdleEvent = std::function<void(TObject *Sender, bool &Done)>;

class TForm : public TWinControl {
public:
  explicit TForm(TComponent *AOwner);
  ~TForm() override;

  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString &caption);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  // As in the VCL, a dialog border shows only the system menu's close button of these, and no
  // button shows without the system menu.
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons) { borderIcons_ = icons; }

  // Asks OnClose; unless the action is caNone, a main form ends the application (it is not
  // destroyed here), any other form is hidden (caHide) or freed later (caFree).
  void Close();
  // Frees the form once the message being handled is done.
  void Release();

  // Runs the components' Loaded and then OnCreate; CreateForm calls it once the form is made.
  void AfterConstruction();
  // Runs OnDestroy.
  void BeforeDestruction() override;

  // Input as the VCL delivers it; the form's window calls these, and tests may too.
  void KeyDown(WORD &key, TShiftState shift);
  void KeyPress(char &key);
  void MouseMove(TShiftState shift, int x, int y);

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TCloseEvent OnClose;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyDown;
  TMouseMoveEvent OnMouseMove;

protected:
  void CreateParams(TCreateParams &Params) override;
  void CreateHandle(const TCreateParams &Params) override;
  void VisibleChanging(bool visible) override;

private:
  AnsiString caption_;
  TBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  bool destroyHandled_ = false;
};

class TApplicationEvents;

class TApplication : public TComponent {
public:
  TApplication();
  ~TApplication() override;

  void Initialize() {}
  AnsiString Title() const { return title_; }
  void SetTitle(const AnsiString &title) { title_ = title; }
  // The running program's full path.
  AnsiString ExeName() const;
  // The application's own window (never shown on Linux, where there is no taskbar window).
  HWND Handle();

  // Makes a form owned by the application; the first form made is the main form and gets its
  // native window at once. `reference` is set before the form's OnCreate runs.
  template <class T> void CreateForm(T *&reference) {
    reference = new T(this);
    FormCreated(reference);
  }
  TForm *MainForm() const { return mainForm_; }

  // Shows the main form and handles messages, with the idle event in between, until Terminate.
  // Returns at once when there is no main form.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Handles every waiting message; never starts an idle call.
  void ProcessMessages();
  // Shows the exception being handled (from inside a catch block) in a message box.
  void HandleException(TObject *Sender);
  void ShowException(const std::exception &error);
  int MessageBox(const AnsiString &text, const AnsiString &caption, UINT flags);

  // Replaces what ProcessMessages does before it handles the real messages (a test scripts the
  // input here); an empty hook leaves only the real messages.
  void SetMessagePumpHook(std::function<void()> hook) { messagePumpHook_ = std::move(hook); }

  // The idle step: OnIdle of every TApplicationEvents; returns Done.
  bool Idle();
  void AddApplicationEvents(TApplicationEvents *events);
  void RemoveApplicationEvents(TApplicationEvents *events);
  // Frees forms released with TForm::Release.
  void FreeReleasedForms();
  void ReleaseForm(TForm *form);

protected:
  void Notification(TComponent *component, TOperation operation) override;

private:
  void FormCreated(TForm *form);

  AnsiString title_;
  TForm *mainForm_ = nullptr;
  bool terminated_ = false;
  HWND handle_ = 0;
  std::vector<TApplicationEvents *> applicationEvents_;
  std::vector<TForm *> releasedForms_;
  std::function<void()> messagePumpHook_;
};

class TApplicationEvents : public TComponent {
public:
  explicit TApplicationEvents(TComponent *AOwner);
  ~TApplicationEvents() override;

  // Called when no message is waiting; again at once while the handler sets Done to false,
  // otherwise only after the next message.
  TIdleEvent OnIdle;
};

class TScreen : public TComponent {
public:
  TScreen();

  // The screen's size in pixels; the full-screen mode's size while a full-screen window is on.
  int Width() const;
  int Height() const;
  // Installed font family names (every language variant of each family), and the Japanese
  // Windows faces whose stand-ins are installed.
  const std::vector<AnsiString> &Fonts();

private:
  std::vector<AnsiString> fonts_;
  bool fontsRead_ = false;
};

extern TApplication *Application;
extern TScreen *Screen;

// An orderly end: frees the application's forms (their OnDestroy and their components' destructors
// run), then exits the process with `code`.
[[noreturn]] void Halt(int code);

// The command line: ParamStr(0) is the program, ParamCount the number of arguments after it.
AnsiString ParamStr(int index);
int ParamCount();

namespace vcl {

// The Qt application with the VCL's Application and Screen objects, for the life of the scope:
// made first thing in main, and by tests around what they drive.
class ApplicationScope {
public:
  // A program's scope: SIGTERM, SIGINT and SIGHUP end its application (TerminationSignals).
  ApplicationScope(int argc, char **argv);
  ApplicationScope();
  ~ApplicationScope();
  ApplicationScope(const ApplicationScope &) = delete;
  ApplicationScope &operator=(const ApplicationScope &) = delete;

private:
  struct State;
  std::unique_ptr<State> state_;
};

// Installs Qt's own translations for `locale` (the scope does so for the user's), so that the
// standard choosers speak the user's language as Qt applications do; null when Qt has none.
std::unique_ptr<QTranslator> InstallQtTranslations(const QLocale &locale);

// Runs an event handler; an exception that escapes it goes to Application->HandleException.
void Guarded(TObject *sender, const std::function<void()> &handler);

// The full-screen form of a running device, if any (TScreen reports its mode).
void SetFullScreenMode(int width, int height);
void ClearFullScreenMode();

} // namespace vcl
