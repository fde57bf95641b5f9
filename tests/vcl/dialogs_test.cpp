/*
 * Tests MessageBoxA and ShowMessage. Each call answers at once with the box's default button and
 * writes one "caption, tab, text" line to the fixture's log.
 */
#include "platform/vcl/dialogs.h"

#include "vcl_fixture.h"

using MessageBoxTest = VclTest;

TEST_F(MessageBoxTest, LogsEachBoxAndAnswersWithItsDefaultButton) {
  // Without MB_DEFBUTTON2 or MB_DEFBUTTON3 the first button answers, so MB_YESNO gives IDYES.
  struct Case {
    UINT type;
    int answer;
  } cases[] = {
      {MB_OK | MB_ICONSTOP, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
  };
  for (const Case &c : cases)
    EXPECT_EQ(MessageBoxA(0, "x", "y", c.type), c.answer) << c.type;
  EXPECT_EQ(Messages(), "y\tx\ny\tx\ny\tx\ny\tx\ny\tx\n");
}

TEST_F(MessageBoxTest, WritesCaptionAndTextAsUtf8WithLineBreaksEscaped) {
  // Both "\r" and "\r\n" become an escaped "\n", which keeps each box on a single log line.
  AnsiString text = win32::Utf8ToCp932("一行目\r二行目\r\n三行目");
  MessageBoxA(0, text.c_str(), win32::Utf8ToCp932("アプリケーション エラー").c_str(), MB_OK);
  EXPECT_EQ(Messages(), "アプリケーション エラー\t一行目\\n二行目\\n三行目\n");
}

// ShowMessage's caption is the application title.
TEST_F(MessageBoxTest, ShowMessageIsCaptionedWithTheApplicationTitle) {
  Application->SetTitle(win32::Utf8ToCp932("ルミナーレ"));
  ShowMessage(win32::Utf8ToCp932("保存しました"));
  EXPECT_EQ(Messages(), "ルミナーレ\t保存しました\n");
}
