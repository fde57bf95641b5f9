/*
 * Tests the dialog control wrappers built on Qt widgets. Each test makes controls on a fresh form,
 * then drives them either through their setters or through the Qt widget underneath as a user
 * would, and records what the OnClick, OnChange and mouse handlers receive. Setters and user
 * clicks must both run a handler only on a real change. An exception that escapes a handler must
 * not stop the click, and its text must show up in the fixture's logged messages.
 */
#include "platform/vcl/dialog_ctrls.h"

#include "vcl_fixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>

namespace {

// Make passes the form both as the owner and as the parent, so each control's widget sits inside
// the form's widget. The form is freed when the fixture is destroyed.
class DialogCtrlsTest : public VclTest {
protected:
  DialogCtrlsTest() : form_(new TForm(Application)) {}
  ~DialogCtrlsTest() override { form_->Free(); }

  template <class T> T *Make() {
    auto *control = new T(form_);
    control->SetParent(form_);
    return control;
  }

  TForm *form_;
};

TEST_F(DialogCtrlsTest, CheckedAndItemIndexRunOnClickOnlyWhenTheyChange) {
  auto *box = Make<TCheckBox>();
  auto *group = Make<TRadioGroup>();
  group->SetItems({"a", "b"});
  std::vector<std::string> clicks;
  // The handler reads Checked when it runs, so each entry records the state after the change that
  // fired it.
  box->OnClick = [&](TObject *) { clicks.push_back(box->Checked() ? "box on" : "box off"); };
  group->OnClick = [&](TObject *) {
    clicks.push_back("item " + std::to_string(group->ItemIndex()));
  };
  // A repeated SetChecked(true) or SetItemIndex(1) keeps the current value and fires nothing,
  // which is why only four clicks are expected.
  box->SetChecked(true);
  box->SetChecked(true);
  box->SetChecked(false);
  group->SetItemIndex(1);
  group->SetItemIndex(1);
  group->SetItemIndex(-1);
  // Index 5 lies beyond the two items: it fires no OnClick, and the group is left with no item
  // selected.
  group->SetItemIndex(5);
  EXPECT_EQ(clicks, (std::vector<std::string>{"box on", "box off", "item 1", "item -1"}));
  // The cleared selection is checked on the Qt radio buttons themselves, not only through
  // ItemIndex.
  for (QRadioButton *button : group->Widget()->findChildren<QRadioButton *>())
    EXPECT_FALSE(button->isChecked());
}

TEST_F(DialogCtrlsTest, UserClicksRunOnClickAndEscapedErrorsAreShown) {
  auto *box = Make<TCheckBox>();
  auto *group = Make<TRadioGroup>();
  group->SetItems({"a", "b"});
  // The handler throws, yet the click below must still toggle the box and return normally.
  box->OnClick = [](TObject *) { throw Exception("refused"); };
  int groupClicks = 0;
  group->OnClick = [&](TObject *) { ++groupClicks; };
  static_cast<QCheckBox *>(box->Widget())->click();
  EXPECT_TRUE(box->Checked());
  group->Widget()->findChildren<QRadioButton *>().at(1)->click();
  // The second click lands on the button that is already checked, so it changes nothing and
  // OnClick runs only once.
  group->Widget()->findChildren<QRadioButton *>().at(1)->click();
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_EQ(groupClicks, 1);
  EXPECT_NE(Messages().find("refused"), std::string::npos);
}

TEST_F(DialogCtrlsTest, TrackBarKeepsItsPositionInRange) {
  auto *bar = Make<TTrackBar>();
  bar->SetRange(20, 120);
  // The range is 20 to 120, and each pair gives the position set and the position read back.
  // Out-of-range values are clamped: 200 reads back as 120, and -5 as 20.
  const std::pair<int, int> cases[] = {{70, 70}, {200, 120}, {0, 20}, {-5, 20}};
  for (const auto &[set, shown] : cases) {
    bar->SetPosition(set);
    EXPECT_EQ(bar->Position(), shown) << set;
  }
}

TEST_F(DialogCtrlsTest, EditReportsEveryChangeAndHoldsTypedTextAsCodePage932) {
  auto *edit = Make<TEdit>();
  std::vector<AnsiString> changes;
  edit->OnChange = [&](TObject *) { changes.push_back(edit->Text()); };
  // The edit is already empty, so this is no change and records nothing. The first entry is
  // therefore "*".
  edit->SetText("");
  edit->SetText("*");
  edit->SetText("**");
  auto *line = static_cast<QLineEdit *>(edit->Widget());
  line->setFocus();
  // Text typed through the QLineEdit reaches OnChange as one change. The emoji has no code page
  // 932 form and comes back as "・" after "あ".
  line->insert(QString::fromUtf8("あ😀"));
  EXPECT_EQ(changes, (std::vector<AnsiString>{"*", "**", win32::Utf8ToCp932("**あ・")}));
  edit->SetPasswordChar('*');
  EXPECT_EQ(line->echoMode(), QLineEdit::Password);
}

TEST_F(DialogCtrlsTest, ControlWithMouseHandlersTakesClicksAndMovesFromItsParent) {
  auto *label = Make<TLabel>();
  label->SetCaption("link");
  int clicks = 0, moves = 0, formMoves = 0;
  label->OnClick = [&](TObject *) { ++clicks; };
  label->OnMouseMove = [&](TObject *, TShiftState, int, int) { ++moves; };
  form_->OnMouseMove = [&](TObject *, TShiftState, int, int) { ++formMoves; };
  QPointF at(1, 1);
  for (QEvent::Type type :
       {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // Move, press, release are sent straight to the label's widget. The move carries no button,
    // and the press and release together make the one click.
    QMouseEvent event(type, at, label->Widget()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(label->Widget(), &event);
  }
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(moves, 1);
  // The label has its own mouse handlers, so the move stops there and never reaches the form's
  // OnMouseMove.
  EXPECT_EQ(formMoves, 0);
  label->SetEnabled(false);
  EXPECT_FALSE(label->Enabled());
}

} // namespace
