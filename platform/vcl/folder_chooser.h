// The folder chooser that SelectDirectory shows, as the platform's browse-for-folder dialog
// behaves: the caller's instruction above a tree of the file system's folders, which starts at
// the top of the tree, collapsed, with no folder chosen; OK is offered once a folder is chosen.
// Its texts are Qt's own, in the user's language.
#pragma once

#include <QDialog>
#include <QString>

class QFileSystemModel;
class QPushButton;
class QTreeView;

namespace vcl {

class FolderChooser : public QDialog {
public:
  FolderChooser(const QString &instruction, QWidget *owner);

  // The chosen folder's full path; empty while none is chosen.
  QString ChosenFolder() const;

private:
  QFileSystemModel *folders_;
  QTreeView *tree_;
  QPushButton *ok_;
};

} // namespace vcl
