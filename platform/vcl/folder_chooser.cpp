#include "platform/vcl/folder_chooser.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace vcl {

FolderChooser::FolderChooser(const QString &instruction, QWidget *owner)
    : QDialog(owner), folders_(new QFileSystemModel(this)), tree_(new QTreeView) {
  setWindowTitle(QCoreApplication::translate("QFileDialog", "Find Directory"));
  auto *label = new QLabel(instruction);
  label->setObjectName("instruction");
  label->setWordWrap(true);
  folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  folders_->setRootPath(QString());
  tree_->setObjectName("folders");
  tree_->setModel(folders_);
  tree_->setHeaderHidden(true);
  for (int column = 1; column < folders_->columnCount(); ++column)
    tree_->hideColumn(column);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setMinimumSize(320, 280);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setEnabled(false);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(tree_);
  layout->addWidget(buttons);
  // A folder is chosen by selecting it: the view's current item alone (which focus gives the
  // first item) chooses nothing.
  connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { ok_->setEnabled(!ChosenFolder().isEmpty()); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  OpenAtHome();
}

// The platform's chooser, given no folder, opens on the desktop, the top of its tree, shown open
// and chosen. The home folder is the Linux desktop's place: it is opened and chosen so, and
// scrolling to it opens the folders above it, so the user can still go up to "/".
void FolderChooser::OpenAtHome() {
  QPersistentModelIndex home = folders_->index(QDir::homePath());
  tree_->expand(home);
  tree_->setCurrentIndex(home);
  tree_->scrollTo(home, QTreeView::PositionAtCenter);
  // The folders' listings arrive after this, and each one sorted moves the rows below its
  // folder: the home folder is kept in view until the user moves through the tree.
  QMetaObject::Connection keepInView =
      connect(folders_, &QFileSystemModel::layoutChanged, this,
              [this, home] { tree_->scrollTo(home, QTreeView::PositionAtCenter); });
  auto stopKeeping = [keepInView] { disconnect(keepInView); };
  connect(tree_, &QTreeView::expanded, this, stopKeeping);
  connect(tree_, &QTreeView::collapsed, this, stopKeeping);
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, stopKeeping);
  connect(tree_->verticalScrollBar(), &QScrollBar::actionTriggered, this, stopKeeping);
}

QString FolderChooser::ChosenFolder() const {
  QModelIndexList chosen = tree_->selectionModel()->selectedRows();
  return chosen.isEmpty() ? QString() : folders_->filePath(chosen.first());
}

} // namespace vcl
