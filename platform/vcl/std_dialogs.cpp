#include "platform/vcl/std_dialogs.h"

#include "platform/vcl/controls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/qt_font.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QStringList>

namespace vcl {

const char *const kUnfitNameMessageUtf8 =
    "選んだ名前には、この環境で扱えない文字が含まれています。\r別のものを選んでください。";

namespace {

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

void TakeChosenFont(const QFont &chosen, TFont &font, TFontDialogOptions options) {
  font.SetCharset(QFontDatabase::writingSystems(chosen.family()).contains(QFontDatabase::Japanese)
                      ? SHIFTJIS_CHARSET
                      : ANSI_CHARSET);
  font.SetName(win32::Utf8ToCp932(chosen.family().toStdString()));
  if (chosen.pixelSize() > 0)
    font.SetHeight(-chosen.pixelSize());
  else
    font.SetSize(qRound(chosen.pointSizeF()));
  TFontStyles style;
  if (chosen.bold())
    style << fsBold;
  if (chosen.italic())
    style << fsItalic;
  if (options & (1u << fdEffects)) {
    if (chosen.underline())
      style << fsUnderline;
    if (chosen.strikeOut())
      style << fsStrikeOut;
  }
  font.SetStyle(style);
}

// "description|patterns|..." as Qt's "description (patterns)" entries.
QStringList QtFilters(const AnsiString &filter) {
  QStringList parts = ToQString(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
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
  QFontDialog dialog(vcl::ToQFont(font_));
  if (dialog.exec() != QDialog::Accepted)
    return false;
  QFont chosen = dialog.selectedFont();
  AnsiString name;
  if (!vcl::ChosenName(chosen.family().toStdString(), name))
    return false;
  vcl::TakeChosenFont(chosen, font_, options_);
  return true;
}

// ---------------------------------------------------------------------------------------------
// TOpenDialog

TOpenDialog::TOpenDialog(TComponent *AOwner) : TComponent(AOwner) {}

bool TOpenDialog::Execute() {
  if (vcl::openDialogHook) {
    std::string chosen;
    return vcl::openDialogHook(*this, chosen) && vcl::ChosenName(chosen, fileName_);
  }
  QFileDialog dialog(nullptr, vcl::ToQString(title_));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(vcl::QtFilters(filter_));
  if (!fileName_.empty())
    dialog.selectFile(vcl::ToQString(fileName_));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return false;
  return vcl::ChosenName(dialog.selectedFiles().first().toStdString(), fileName_);
}

// ---------------------------------------------------------------------------------------------
// SelectDirectory

bool SelectDirectory(const AnsiString &caption, const WideString &, AnsiString &directory,
                     TSelectDirExtOpts options, TWinControl *parent) {
  if (vcl::selectDirectoryHook) {
    std::string chosen;
    return vcl::selectDirectoryHook(caption, chosen) && vcl::ChosenName(chosen, directory);
  }
  QFileDialog dialog(vcl::OwnerWidget(parent), vcl::ToQString(caption));
  dialog.setFileMode(QFileDialog::Directory);
  QFileDialog::Options qtOptions = QFileDialog::ShowDirsOnly;
  // A read-only chooser offers no button that makes a folder.
  if (!(options & SelectDirOpt(sdNewFolder)))
    qtOptions |= QFileDialog::ReadOnly;
  dialog.setOptions(qtOptions);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return false;
  return vcl::ChosenName(dialog.selectedFiles().first().toStdString(), directory);
}
