// The one message-box function every box of the program goes through. When the environment
// variable kMessageLogVariable names a file, each box is appended to it as UTF-8 (caption and
// text) and answered with its default button instead of being shown.
#pragma once

#include "platform/vcl/sysutils.h"
#include "platform/win32/windows_types.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONSTOP = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONSTOP;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_TASKMODAL = 0x00002000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// `text` and `caption` are code page 932; "\r" (and "\n") start new lines. Returns the button.
int MessageBoxA(HWND owner, const char *text, const char *caption, UINT type);

// A box with one OK button, captioned with the application's title.
void ShowMessage(const AnsiString &text);

namespace vcl {
// The program's own prefix (given by the build) and MESSAGE_LOG.
constexpr const char *kMessageLogVariable = PLATFORM_VARIABLE_PREFIX "MESSAGE_LOG";

// MessageBoxA for text that is already UTF-8 (what code page 932 cannot hold stays whole).
int MessageBoxUtf8(const std::string &utf8Caption, const std::string &utf8Text, UINT type);
} // namespace vcl
