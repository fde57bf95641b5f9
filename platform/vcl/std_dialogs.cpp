/*
 * The font, file and folder choosers first ask their installed hook and show a Qt dialog only
 * while none is set. A chooser's parent is the widget of its component's owner when that owner is
 * a TWinControl, otherwise none. Each chosen file or folder path, from a hook or a dialog, passes
 * through ChosenName, which converts the UTF-8 to code page 932 or refuses the name with a message
 * box, so the call then returns false.
 */
#include "platform/vcl/std_dialogs.h"

#include "platform/vcl/controls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/folder_chooser.h"
#include "platform/vcl/font_chooser.h"
#include "platform/vcl/qt_font.h"

#include <QFileDialog>
#include <QStringList>

namespace vcl {

const char *const kUnfitNameMessageUtf8 =
    "選んだ名前には、この環境で扱えない文字が含まれています。\r別のものを選んでください。";

namespace {

// An empty std::function means the real chooser is shown.
FontDialogHook fontDialogHook;
OpenDialogHook openDialogHook;
SelectDirectoryHook selectDirectoryHook;

// A name from a chooser as code page 932; false (after telling the user) when it cannot be held.
bool ChosenName(const std::string &utf8, AnsiString &name) {
  if (!win32::FitsCp932(utf8)) {
    ShowMessage(win32::Utf8ToCp932(kUnfitNameMessageUtf8));
    return false;
  }
  name = win32::Utf8ToCp932(utf8);
  return true;
}

QWidget *OwnerWidget(TWinControl *parent) { return parent ? parent->Widget() : nullptr; }

// A chooser belongs to the form that owns its component, as on Windows.
QWidget *OwnerWidget(const TComponent &dialog) {
  // dynamic_cast gives null for an owner that is not a windowed control, leaving the chooser
  // without a parent.
  return OwnerWidget(dynamic_cast<TWinControl *>(dialog.Owner()));
}

// "description|patterns|..." as Qt's "description (patterns)" entries.
QStringList QtFilters(const AnsiString &filter) {
  QStringList parts = ToQString(filter).split('|');
  QStringList filters;
  // Walks description and pattern pairs; a trailing description with no patterns is dropped. E.g.
  // "Text|*.txt;*.log" gives "Text (*.txt *.log)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    // simplified then trims and collapses the spaces, so "*.a; *.b" becomes "*.a *.b".
    patterns.replace(';', ' ');
    filters << parts[i] + " (" + patterns.simplified() + ")";
  }
  return filters;
}

} // namespace

void SetFontDialogHook(FontDialogHook hook) { fontDialogHook = std::move(hook); }
void SetOpenDialogHook(OpenDialogHook hook) { openDialogHook = std::move(hook); }
void SetSelectDirectoryHook(SelectDirectoryHook hook) { selectDirectoryHook = std::move(hook); }

} // namespace vcl

// ---------------------------------------------------------------------------------------------
// TFontDialog

TFontDialog::TFontDialog(TComponent *AOwner) : TComponent(AOwner) {}

bool TFontDialog::Execute() {
  if (vcl::fontDialogHook)
    return vcl::fontDialogHook(font_, options_);
  vcl::FontChooser chooser(font_, options_ & (1u << fdEffects), vcl::OwnerWidget(*this));
  if (chooser.exec() != QDialog::Accepted)
    return false;
  font_ = chooser.Chosen();
  return true;
}

// ---------------------------------------------------------------------------------------------
// TOpenDialog

TOpenDialog::TOpenDialog(TComponent *AOwner) : TComponent(AOwner) {}

bool TOpenDialog::Execute() {
  if (vcl::openDialogHook) {
    std::string chosen;
    // A hook's Cancel skips ChosenName; an accepted path still goes through it and can be refused.
    return vcl::openDialogHook(*this, chosen) && vcl::ChosenName(chosen, fileName_);
  }
  QFileDialog dialog(vcl::OwnerWidget(*this), vcl::ToQString(title_));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // AnyFile accepts a name that does not exist yet.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(vcl::QtFilters(filter_));
  if (!fileName_.empty())
    dialog.selectFile(vcl::ToQString(fileName_));
  // Accepted with no selection counts as Cancel.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return false;
  return vcl::ChosenName(dialog.selectedFiles().first().toStdString(), fileName_);
}

// ---------------------------------------------------------------------------------------------
// SelectDirectory

bool SelectDirectory(const AnsiString &caption, const WideString &, AnsiString &directory,
                     TSelectDirExtOpts, TWinControl *parent) {
  if (vcl::selectDirectoryHook) {
    std::string chosen;
    return vcl::selectDirectoryHook(caption, chosen) && vcl::ChosenName(chosen, directory);
  }
  vcl::FolderChooser chooser(vcl::CaptionText(caption), vcl::OwnerWidget(parent));
  // An empty chosen folder counts as Cancel.
  if (chooser.exec() != QDialog::Accepted || chooser.ChosenFolder().isEmpty())
    return false;
  return vcl::ChosenName(chooser.ChosenFolder().toStdString(), directory);
}
