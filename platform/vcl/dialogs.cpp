#include "platform/vcl/dialogs.h"

#include "platform/vcl/forms.h"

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

int ShowBox(const std::string &caption, const std::string &text, UINT type) {
  QMessageBox box(Icon(type), QString::fromStdString(caption),
                  QString::fromStdString(UnifiedLineBreaks(text)));
  QMessageBox::StandardButton defaultButton = StandardButton(DefaultButton(type));
  std::vector<int> buttons = Buttons(type);
  for (int button : buttons)
    box.addButton(StandardButton(button));
  box.setDefaultButton(defaultButton);
  int answer = box.exec();
  for (int button : buttons)
    if (answer == StandardButton(button))
      return button;
  return buttons.back() == IDCANCEL ? IDCANCEL : DefaultButton(type);
}

} // namespace

int MessageBoxA(HWND, const char *text, const char *caption, UINT type) {
  return vcl::MessageBoxUtf8(win32::Cp932ToUtf8(caption ? caption : ""),
                             win32::Cp932ToUtf8(text ? text : ""), type);
}

int vcl::MessageBoxUtf8(const std::string &utf8Caption, const std::string &utf8Text, UINT type) {
  const char *logFile = std::getenv(vcl::kMessageLogVariable);
  if (logFile && *logFile) {
    AppendToLog(logFile, utf8Caption, utf8Text);
    return DefaultButton(type);
  }
  if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
    std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), utf8Text.c_str());
    return DefaultButton(type);
  }
  return ShowBox(utf8Caption, utf8Text, type);
}

void ShowMessage(const AnsiString &text) {
  AnsiString caption = Application ? Application->Title() : AnsiString();
  MessageBoxA(0, text.c_str(), caption.c_str(), MB_OK);
}
