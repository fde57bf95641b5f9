/*
 * Tests label sizing, button clicks and the mapping of Japanese font names. Each test runs on a
 * form that the fixture makes and frees, and that form is passed as the owner of every control
 * made.
 */
#include "platform/vcl/std_ctrls.h"

#include "platform/vcl/qt_font.h"
#include "vcl_fixture.h"

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>

class StdCtrlsTest : public VclTest {
protected:
  StdCtrlsTest() : form_(new TForm(nullptr)) {}
  ~StdCtrlsTest() override { form_->Free(); }

  TForm *form_;
};

TEST_F(StdCtrlsTest, LabelTakesTheSizeOfItsLinesAndFont) {
  auto *label = new TLabel(form_);
  label->SetParent(form_);
  // The zero width and height given here are overridden by the caption, while the left and top
  // stay as set.
  label->SetBounds(8, 16, 0, 0);
  label->SetCaption(win32::Utf8ToCp932("一行目"));
  int oneLine = label->Height();
  int narrowWidth = label->Width();
  // A lone carriage return breaks the line, as the newline in the widget's text shows.
  label->SetCaption(win32::Utf8ToCp932("一行目\r二行目の方が長い"));
  EXPECT_EQ(static_cast<QLabel *>(label->Widget())->text().toStdString(),
            "一行目\n二行目の方が長い");
  // The bound allows two pixels less than twice the height of one line.
  EXPECT_GE(label->Height(), 2 * oneLine - 2);
  EXPECT_GT(label->Width(), narrowWidth);
  TFont large;
  // A negative height is a pixel size, as the pixelSize of 13 for -13 below shows.
  large.SetHeight(-32);
  label->SetFont(large);
  EXPECT_GE(label->Height(), 2 * 32);
  EXPECT_EQ(label->Left(), 8);
  EXPECT_EQ(label->Top(), 16);
}

TEST_F(StdCtrlsTest, ButtonClickRunsOnClickAndShowsWhatEscapes) {
  auto *button = new TButton(form_);
  button->SetParent(form_);
  int clicks = 0;
  button->OnClick = [&](TObject *sender) {
    EXPECT_EQ(sender, button);
    ++clicks;
  };
  // The Qt click and Click() both run OnClick, which makes two.
  static_cast<QPushButton *>(button->Widget())->click();
  button->Click();
  EXPECT_EQ(clicks, 2);
  Application->SetTitle("Title");
  button->OnClick = [](TObject *) { throw Exception("failed"); };
  // The exception does not leave Click: it is reported as the application title and its message.
  button->Click();
  EXPECT_EQ(Messages(), "Title\tfailed\n");
}

TEST_F(StdCtrlsTest, JapaneseWindowsFacesAreDrawnWithAnInstalledFace) {
  TFont font;
  font.SetName(win32::Utf8ToCp932("ＭＳ Ｐゴシック"));
  font.SetHeight(-13);
  font.SetStyle({fsBold});
  QFont qtFont = vcl::ToQFont(font);
  EXPECT_TRUE(QFontInfo(qtFont).exactMatch()) << qtFont.family().toStdString();
  EXPECT_EQ(qtFont.pixelSize(), 13);
  EXPECT_TRUE(qtFont.bold());
}
