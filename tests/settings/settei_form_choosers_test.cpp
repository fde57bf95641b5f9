// The dialog's three choosers as they are shown (no hooks), answered through their widgets.
#include "settei_form_fixture.h"
#include "tests/support/process.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

// Drives the dialog's real choosers: a polling timer finds the modal chooser a button handler
// opened and answers it from inside that handler's modal loop.
class SetteiChooserTest : public SetteiFormTest {
protected:
  // Runs `answer` on the chooser once it is shown modally, and again while the chooser stays
  // open (it may still be loading a folder); `answer` should close it. One still open after the
  // deadline fails the test and is cancelled.
  void AnswerChooser(std::function<void(QDialog &)> answer) {
    // Reset per call, so each test's check that answers_ is above zero proves its own chooser was
    // shown.
    answers_ = 0;
    // A new timer replaces any earlier one, and destroying the old timer drops its connection too.
    poll_ = std::make_unique<QTimer>();
    const auto deadline = std::chrono::steady_clock::now() + support::kDeadline;
    // answer and deadline are captured by value because the lambda runs after this method has
    // returned, inside the handler's modal loop.
    QObject::connect(poll_.get(), &QTimer::timeout, [this, answer, deadline] {
      // activeModalWidget is null until the chooser opens, so ticks before that do nothing.
      auto *chooser = qobject_cast<QDialog *>(QApplication::activeModalWidget());
      if (chooser == nullptr)
        return;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the chooser did not close";
        // Rejecting the chooser lets the blocked handler return, so a stuck chooser fails the test
        // instead of hanging it.
        chooser->reject();
      } else {
        ++answers_;
        answer(*chooser);
      }
      // While the chooser stays visible the timer keeps running, and answer is tried again on the
      // next tick.
      if (!chooser->isVisible())
        poll_->stop();
    });
    poll_->start(10);
  }

  static void Click(QDialog &chooser, QDialogButtonBox::StandardButton which) {
    // Takes the first button box found in the chooser and clicks its button of the given kind.
    chooser.findChild<QDialogButtonBox *>()->button(which)->click();
  }

  static QStringList Items(const QListWidget &list) {
    QStringList items;
    for (int row = 0; row < list.count(); ++row)
      items << list.item(row)->text();
    return items;
  }

  std::unique_ptr<QTimer> poll_;
  int answers_ = 0;
};

TEST_F(SetteiChooserTest, BoldChosenForAFaceWithoutBoldReachesFontDat) {
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  AnswerChooser([&form](QDialog &chooser) {
    EXPECT_EQ(chooser.parentWidget(), form.Widget()) << "owned by the dialog";
    auto *faces = chooser.findChild<QListWidget *>("faces");
    auto *styles = chooser.findChild<QListWidget *>("styles");
    ASSERT_TRUE(faces && styles);
    EXPECT_EQ(faces->currentItem()->text(), "ＭＳ Ｐゴシック") << "the chooser's own first font";
    for (const char *face : {"ＭＳ 明朝", "ＭＳ ゴシック", "IPAMincho"})
      EXPECT_EQ(faces->findItems(face, Qt::MatchExactly).size(), 1) << face;
    faces->setCurrentItem(faces->findItems("IPAMincho", Qt::MatchExactly).first());
    // The four styles whatever the face has, the effects hidden, a Japanese sample.
    EXPECT_EQ(Items(*styles).size(), 4);
    // Only the group box that holds the sample label may be visible.
    for (QGroupBox *box : chooser.findChildren<QGroupBox *>())
      EXPECT_EQ(box->isHidden(), box->findChild<QLabel *>("sample") == nullptr)
          << box->title().toStdString();
    EXPECT_TRUE(chooser.findChild<QLabel *>("sample")->text().contains("あ"));
    // Row 2 is expected to be a bold style, which the sample's font then shows.
    styles->setCurrentRow(2);
    EXPECT_TRUE(chooser.findChild<QLabel *>("sample")->font().bold());
    Click(chooser, QDialogButtonBox::Ok);
  });
  // The handler blocks in the chooser's modal loop, where the timer's ticks answer it.
  form.BtnFontClick(form.BtnFont);
  ASSERT_GT(answers_, 0);
  EXPECT_EQ(form.LblFont->Caption(), "IPAMincho");
  EXPECT_EQ(form.LblFont->Font().Style(), TFontStyles{fsBold});
  // Pressing OK writes Settei.ini and Font.dat, which the checks below read back.
  form.BtnOKClick(form.BtnOK);
  EXPECT_EQ(ReadFile(FontFileName), "\x01");
  EXPECT_EQ(Ini(SetteiFontName), "IPAMincho");
  EXPECT_EQ(Ini(SetteiFontCharset), "128");
}

TEST_F(SetteiChooserTest, FolderChooserShowsItsInstructionAndTheChosenFolderIsStored) {
  std::filesystem::path music = home_ / "music";
  support::WriteFile(music / "tune.mid", "x");
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  AnswerChooser([&form, music](QDialog &chooser) {
    EXPECT_EQ(chooser.parentWidget(), form.Widget());
    EXPECT_EQ(chooser.findChild<QLabel *>("instruction")->text(),
              "midiファイル・mp3ファイルが存在するフォルダかドライブを選んでください。");
    auto *tree = chooser.findChild<QTreeView *>("folders");
    auto *folders = qobject_cast<QFileSystemModel *>(tree->model());
    ASSERT_TRUE(tree && folders);
    // The folder is chosen through its model index in the tree, which the OK button then reads.
    tree->setCurrentIndex(folders->index(QString::fromStdString(music.string())));
    Click(chooser, QDialogButtonBox::Ok);
  });
  form.BtnMusicFoldaClick(form.BtnMusicFolda);
  ASSERT_GT(answers_, 0);
  EXPECT_EQ(Ini(SetteiBGMMusicFolda), AnsiString(music.string()));
}

TEST_F(SetteiChooserTest, FileChooserIsOwnedByTheDialog) {
  TSayloomLumivaneSaverSetteiForm &form = Shown();
  std::filesystem::path tune = home_ / "tune.mp3";
  AnswerChooser([&form, tune](QDialog &chooser) {
    EXPECT_EQ(chooser.parentWidget(), form.Widget());
    EXPECT_EQ(chooser.windowTitle(), "BGMの指定");
    // A dynamic_cast on a reference throws if the chooser is not a QFileDialog.
    auto &files = dynamic_cast<QFileDialog &>(chooser);
    // The name box, as a user types into it (selectFile leaves a focused box as it is).
    QList<QLineEdit *> boxes = files.findChildren<QLineEdit *>();
    // The first visible line edit is taken as the file name box.
    auto name =
        std::find_if(boxes.begin(), boxes.end(), [](QLineEdit *box) { return box->isVisible(); });
    ASSERT_NE(name, boxes.end());
    (*name)->setText(QString::fromStdString(tune.string()));
    // Invoking accept through the meta-object closes the dialog with the typed name without
    // looking for its button.
    QMetaObject::invokeMethod(&files, "accept");
  });
  form.BtnMusicNameClick(form.BtnMusicName);
  ASSERT_GT(answers_, 0);
  EXPECT_EQ(Ini(SetteiBGMMusicName), AnsiString(tune.string()));
}

} // namespace
