#include "platform/vcl/folder_chooser.h"

#include "tests/support/process.h"
#include "vcl_fixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QWheelEvent>

#include <cstdlib>
#include <functional>
#include <optional>

namespace {

// Each test sets HOME, which the chooser opens on; it is put back afterwards.
class FolderChooserTest : public VclTest {
protected:
  FolderChooserTest() : home_(support::FreshFolder("folder_chooser_home")) {
    if (const char *home = std::getenv("HOME"))
      savedHome_ = home;
  }
  ~FolderChooserTest() override {
    if (savedHome_)
      setenv("HOME", savedHome_->c_str(), 1);
    else
      unsetenv("HOME");
  }

  static QTreeView &Tree(vcl::FolderChooser &chooser) {
    return *chooser.findChild<QTreeView *>("folders");
  }
  static QFileSystemModel &Folders(vcl::FolderChooser &chooser) {
    return *qobject_cast<QFileSystemModel *>(Tree(chooser).model());
  }
  static bool OkOffered(vcl::FolderChooser &chooser) {
    return chooser.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->isEnabled();
  }
  // The first folder beside `home`, which is closed. (The first folder of "/" is not one to use:
  // until "/" is listed and sorted, it is the one above the home folder, which is open already.)
  static QModelIndex Beside(QTreeView &tree, const std::filesystem::path &home) {
    auto &folders = *qobject_cast<QFileSystemModel *>(tree.model());
    return folders.index(QString::fromStdString((home.parent_path() / "a10").string()));
  }
  static bool InView(QTreeView &tree, const QModelIndex &folder) {
    return tree.viewport()->rect().contains(tree.visualRect(folder));
  }
  // Handles the chooser's events until `folder` lists `count` folders, sorted.
  static bool WaitForListing(QFileSystemModel &folders, const std::filesystem::path &folder,
                             int count) {
    return support::WaitUntil([&] {
      QApplication::processEvents();
      QModelIndex listed = folders.index(QString::fromStdString(folder.string()));
      if (folders.rowCount(listed) != count)
        return false;
      for (int row = 1; row < count; ++row)
        if (folders.fileName(folders.index(row - 1, 0, listed)) >
            folders.fileName(folders.index(row, 0, listed)))
          return false;
      return true;
    });
  }

  // A home folder sorted after forty others and before forty more, all listed only once the
  // chooser is made. The first of them holds a folder, so opening it lists something. Those below
  // keep the view off the end of the tree, where the folders that other programs remove from the
  // temporary folder meanwhile would pull the view up with the tree's end.
  static constexpr int ManyFolders = 81;
  std::filesystem::path HomeAmongManyFolders() const {
    for (int i = 10; i < 50; ++i) {
      std::filesystem::create_directories(home_ / "many" / ("a" + std::to_string(i)));
      std::filesystem::create_directories(home_ / "many" / ("n" + std::to_string(i)));
    }
    std::filesystem::create_directory(home_ / "many" / "a10" / "inside");
    std::filesystem::create_directory(home_ / "many" / "home");
    return home_ / "many" / "home";
  }

  std::filesystem::path home_;
  std::optional<std::string> savedHome_;
};

TEST_F(FolderChooserTest, OpensOnTheHomeFolderOpenAndChosenWithTheFoldersUpToTheTopOpen) {
  std::filesystem::create_directory(home_ / "music");
  struct Case {
    std::string variable; // HOME
    std::string opened;
  };
  const Case cases[] = {
      {home_.string(), home_.string()}, {home_.string() + "/", home_.string()}, {"/", "/"}};
  for (const Case &c : cases) {
    setenv("HOME", c.variable.c_str(), 1);
    vcl::FolderChooser chooser("", nullptr);
    QTreeView &tree = Tree(chooser);
    QModelIndex opened = Folders(chooser).index(QString::fromStdString(c.opened));
    ASSERT_TRUE(opened.isValid()) << c.variable;
    EXPECT_EQ(tree.currentIndex(), opened) << c.variable;
    EXPECT_EQ(chooser.ChosenFolder().toStdString(), c.opened) << c.variable;
    EXPECT_TRUE(OkOffered(chooser)) << c.variable;
    for (QModelIndex folder = opened; folder.isValid(); folder = folder.parent())
      EXPECT_TRUE(tree.isExpanded(folder)) << Folders(chooser).filePath(folder).toStdString();
  }
}

TEST_F(FolderChooserTest, TheTopOfTheTreeIsTheRootFolderAndCanBeChosen) {
  setenv("HOME", home_.c_str(), 1);
  vcl::FolderChooser chooser("", nullptr);
  QTreeView &tree = Tree(chooser);
  QModelIndex top = Folders(chooser).index("/");
  EXPECT_FALSE(tree.rootIndex().isValid()) << "the whole tree is shown";
  EXPECT_EQ(top.parent(), tree.rootIndex());
  EXPECT_TRUE(tree.isExpanded(top));
  tree.setCurrentIndex(top);
  EXPECT_EQ(chooser.ChosenFolder(), "/");
}

TEST_F(FolderChooserTest, TheHomeFolderStaysInViewAsTheFoldersAboveItAreListed) {
  const std::filesystem::path home = HomeAmongManyFolders();
  setenv("HOME", home.c_str(), 1);
  vcl::FolderChooser chooser("", nullptr);
  chooser.show();
  QPersistentModelIndex opened = Folders(chooser).index(QString::fromStdString(home.string()));
  ASSERT_TRUE(WaitForListing(Folders(chooser), home.parent_path(), ManyFolders));
  EXPECT_EQ(opened.row(), 40);
  EXPECT_TRUE(InView(Tree(chooser), opened));
  EXPECT_EQ(chooser.ChosenFolder().toStdString(), home.string());
}

TEST_F(FolderChooserTest, OnceTheUserMovesThroughTheTreeTheViewStaysWhereTheUserLeftIt) {
  const std::filesystem::path home = HomeAmongManyFolders();
  setenv("HOME", home.c_str(), 1);
  const std::pair<const char *, std::function<void(QTreeView &)>> moves[] = {
      {"the scroll bar to the top",
       [](QTreeView &tree) {
         tree.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
       }},
      {"the wheel turned up",
       [](QTreeView &tree) {
         QWheelEvent wheel(QPointF(10, 10), tree.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                           QPoint(0, 120 * 50), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                           false);
         QApplication::sendEvent(tree.viewport(), &wheel);
       }},
      {"another folder chosen", [&](QTreeView &tree) { tree.setCurrentIndex(Beside(tree, home)); }},
      {"another folder opened", [&](QTreeView &tree) { tree.expand(Beside(tree, home)); }},
      {"the top folder closed", [](QTreeView &tree) { tree.collapse(tree.model()->index(0, 0)); }},
  };
  int added = 0;
  for (const auto &[move, make] : moves) {
    vcl::FolderChooser chooser("", nullptr);
    chooser.show();
    QTreeView &tree = Tree(chooser);
    ASSERT_TRUE(WaitForListing(Folders(chooser), home.parent_path(), ManyFolders + added)) << move;
    make(tree);
    const int left = tree.verticalScrollBar()->value();
    // A new folder beside the home folder, above it: its listing is sorted again.
    std::filesystem::create_directory(home.parent_path() / ("b" + std::to_string(++added)));
    ASSERT_TRUE(WaitForListing(Folders(chooser), home.parent_path(), ManyFolders + added)) << move;
    EXPECT_EQ(tree.verticalScrollBar()->value(), left) << move;
  }
}

TEST_F(FolderChooserTest, AMissingHomeFolderOpensTheTreeClosedWithNoneChosen) {
  setenv("HOME", (home_ / "gone").c_str(), 1);
  vcl::FolderChooser chooser("", nullptr);
  EXPECT_FALSE(Tree(chooser).isExpanded(Folders(chooser).index("/")));
  EXPECT_TRUE(chooser.ChosenFolder().isEmpty());
  EXPECT_FALSE(OkOffered(chooser));
}

} // namespace
