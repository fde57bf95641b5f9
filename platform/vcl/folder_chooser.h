// The folder chooser that SelectDirectory shows, as the platform's browse-for-folder dialog
// behaves: the caller's instruction above a tree of the file system's folders, which opens on the
// home folder (the desktop's place), open and chosen; OK is offered while a folder is chosen.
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
  void OpenAtHome();

  QFileSystemModel *folders_;
  QTreeView *tree_;
  QPushButton *ok_;
};

} // namespace vcl
