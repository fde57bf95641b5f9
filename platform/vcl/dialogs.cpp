#include "platform/vcl/dialogs.h"

#include "platform/vcl/forms.h"
#include "platform/vcl/window_frame.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<int> Buttons(UINT type) {
  switch (type & 0xF) {
  case MB_OKCANCEL:
    return {IDOK, IDCANCEL};
  case MB_YESNOCANCEL:
    return {IDYES, IDNO, IDCANCEL};
  case MB_YESNO:
    return {IDYES, IDNO};
  default:
    return {IDOK};
  }
}

int DefaultButton(UINT type) {
  std::vector<int> buttons = Buttons(type);
  std::size_t index = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
  return buttons[std::min(index, buttons.size() - 1)];
}

// Line breaks of a message box ("\r", "\r\n" or "\n") as one "\n".
std::string UnifiedLineBreaks(const std::string &text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      continue;
    out += text[i] == '\r' ? '\n' : text[i];
  }
  return out;
}

// One line per box: the caption, a tab, the text with its line breaks written as "\n".
void AppendToLog(const char *logFile, const std::string &caption, const std::string &text) {
  std::string line = caption + "\t";
  for (char c : UnifiedLineBreaks(text))
    line += c == '\n' ? std::string("\\n") : std::string(1, c);
  line += "\n";
  if (std::FILE *log = std::fopen(logFile, "ab")) {
    std::fwrite(line.data(), 1, line.size(), log);
    std::fclose(log);
  }
}

QMessageBox::Icon Icon(UINT type) {
  switch (type & 0xF0) {
  case MB_ICONSTOP:
    return QMessageBox::Critical;
  case MB_ICONQUESTION:
    return QMessageBox::Question;
  case MB_ICONWARNING:
    return QMessageBox::Warning;
  case MB_ICONINFORMATION:
    return QMessageBox::Information;
  default:
    return QMessageBox::NoIcon;
  }
}

QMessageBox::StandardButton StandardButton(int button) {
  switch (button) {
  case IDCANCEL:
    return QMessageBox::Cancel;
  case IDYES:
    return QMessageBox::Yes;
  case IDNO:
    return QMessageBox::No;
  default:
    return QMessageBox::Ok;
  }
}

// A box is a fixed dialog whose caption has only the close button. Its owner (a full-screen form
// among them) keeps it above itself: the window manager stacks a box with its owner, and without
// one a newly shown window is on top anyway; it takes the keyboard focus from the owner.
int ShowBox(HWND owner, const std::string &caption, const std::string &text, UINT type) {
  QMessageBox box(Icon(type), QString::fromStdString(caption),
                  QString::fromStdString(UnifiedLineBreaks(text)), QMessageBox::NoButton,
                  owner ? QWidget::find(static_cast<WId>(owner)) : nullptr);
  box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  QMessageBox::StandardButton defaultButton = StandardButton(DefaultButton(type));
  std::vector<int> buttons = Buttons(type);
  for (int button : buttons)
    box.addButton(StandardButton(button));
  box.setDefaultButton(defaultButton);
  box.setWindowModality(Qt::ApplicationModal);
  vcl::SetWindowFrame(&box, {.sizeable = false, .minimize = false, .maximize = false});
  box.show();
  box.raise();
  box.activateWindow();
  int answer = box.exec();
  for (int button : buttons)
    if (answer == StandardButton(button))
      return button;
  return buttons.back() == IDCANCEL ? IDCANCEL : DefaultButton(type);
}

// On the platform a box that goes sends its owner messages (activation, painting), so a program
// waiting for its next message goes on at once, here too, also when the box was only logged or
// its end was handled inside the box's own loop.
void WakeMessageLoop() {
  if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
    dispatcher->wakeUp();
}

int Answer(HWND owner, const std::string &caption, const std::string &text, UINT type) {
  const char *logFile = std::getenv(vcl::kMessageLogVariable);
  if (logFile && *logFile) {
    AppendToLog(logFile, caption, text);
    return DefaultButton(type);
  }
  if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return DefaultButton(type);
  }
  return ShowBox(owner, caption, text, type);
}

int MessageBoxFor(HWND owner, const std::string &caption, const std::string &text, UINT type) {
  const int answer = Answer(owner, caption, text, type);
  WakeMessageLoop();
  return answer;
}

} // namespace

int MessageBoxA(HWND owner, const char *text, const char *caption, UINT type) {
  return MessageBoxFor(owner, win32::Cp932ToUtf8(caption ? caption : ""),
                       win32::Cp932ToUtf8(text ? text : ""), type);
}

int vcl::MessageBoxUtf8(const std::string &utf8Caption, const std::string &utf8Text, UINT type) {
  return MessageBoxFor(0, utf8Caption, utf8Text, type);
}

void ShowMessage(const AnsiString &text) {
  AnsiString caption = Application ? Application->Title() : AnsiString();
  MessageBoxA(0, text.c_str(), caption.c_str(), MB_OK);
}
