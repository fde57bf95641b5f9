// The screen saver program: the host starts it with a switch that picks one of three windows.
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/win32/user32.h"
#include "saver/preview_form.h"
#include "saver/saver_form.h"
#include "settings/settei_form.h"

namespace {

// A preview window that does not exist would leave a program with no window behind (or crash
// when the form is put into it), so it fails like a handle that is no number.
void CheckPreviewWindow(const AnsiString &argument) {
  if (!IsWindow(PreviewWindow))
    throw Exception("'" + argument + win32::Utf8ToCp932("' はウィンドウではありません"));
}

void StartPreview() {
  ShowWindow(Application->Handle(), SW_HIDE);
  AnsiString argument = ParamStr(2);
  PreviewWindow = static_cast<HWND>(static_cast<std::uint32_t>(StrToInt(argument)));
  CheckPreviewWindow(argument);
  ShowWindow(PreviewWindow, SW_SHOW);
  GetWindowRect(PreviewWindow, &PreviewRect);
  Application->CreateForm(PrvForm);
  PrvForm->SetBounds(0, 0, PreviewRect.right - PreviewRect.left,
                     PreviewRect.bottom - PreviewRect.top);
  // The host destroys its window (and with it the preview's) when it no longer shows the
  // preview; the program ends then.
  win32::WatchWindowDestruction(PreviewWindow, [] { Application->Terminate(); });
}

// What the platform shows for an exception that leaves the main block.
void ShowFatalError(const std::exception &error) {
  auto *exception = dynamic_cast<const Exception *>(&error);
  AnsiString name = exception ? exception->ClassName() : "Exception";
  AnsiString message = exception ? exception->Message : AnsiString(error.what());
  AnsiString text = win32::Utf8ToCp932("例外 ") + name + win32::Utf8ToCp932(" がモジュール ") +
                    ExtractFileName(Application->ExeName()) +
                    win32::Utf8ToCp932(" で発生しました。") + "\r" + message;
  MessageBoxA(0, text.c_str(), win32::Utf8ToCp932("アプリケーション エラー").c_str(),
              MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

} // namespace

int main(int argc, char **argv) {
  vcl::ApplicationScope scope(argc, argv);
  try {
    Application->Initialize();
    Application->SetTitle(win32::Utf8ToCp932("ルミナーレ"));
    AnsiString first = ParamStr(1);
    if (first == "/s" || first == "/S") {
      Application->CreateForm(SayloomLumivaneSaverForm);
      // A saver whose window another program destroys can be reached by nothing: it ends.
      win32::WatchWindowDestruction(SayloomLumivaneSaverForm->Handle(),
                                    [] { Application->Terminate(); });
    }
    if (first == "/p" || first == "/P")
      StartPreview();
    if (first.empty()) {
      ShowWindow(Application->Handle(), SW_HIDE);
      Application->CreateForm(SayloomLumivaneSaverSetteiForm);
    }
    if (first.compare(0, 2, "/c") == 0 || first.compare(0, 2, "/C") == 0) {
      ShowWindow(Application->Handle(), SW_HIDE);
      Application->CreateForm(SayloomLumivaneSaverSetteiForm);
      SayloomLumivaneSaverSetteiForm->Show();
    }
    Application->Run();
  } catch (const std::exception &error) {
    ShowFatalError(error);
    return 1;
  }
  return 0;
}
