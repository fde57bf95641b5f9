#include "platform/vcl/folder_chooser.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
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
}

QString FolderChooser::ChosenFolder() const {
  QModelIndexList chosen = tree_->selectionModel()->selectedRows();
  return chosen.isEmpty() ? QString() : folders_->filePath(chosen.first());
}

} // namespace vcl
