/*
 * Builds the font dialog from three single-choice lists (faces from Screen->Fonts, the four
 * kStyles, the fixed point sizes) and optional underline and strike-out boxes, all preselected
 * from the given font. Every list or box change runs ShowChoice, which enables OK only while each
 * list has a current row and redraws the sample in the font Chosen builds. Chosen starts from a
 * copy of the given font and overwrites its face, character set, size and style from the widgets,
 * so anything the dialog does not show is kept.
 */
#include "platform/vcl/font_chooser.h"

#include "platform/vcl/forms.h"
#include "platform/vcl/qt_font.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vcl {

namespace {

// The sizes the platform's chooser lists, in points.
constexpr int kPointSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Looks texts up under Qt's own class contexts, so the labels come out in the user's language from
// Qt's translations, with no catalogue of this dialog's own.
QString QtText(const char *context, const char *text) {
  return QCoreApplication::translate(context, text);
}

// For example {fsBold, fsItalic} gives "Bold Italic", joined by a space, and an empty set gives
// "Normal"; underline and strike-out play no part in the name.
QString StyleName(const TFontStyles &style) {
  QString bold = QtText("QFontDatabase", "Bold"), italic = QtText("QFontDatabase", "Italic");
  if (style.Contains(fsBold) && style.Contains(fsItalic))
    return bold + ' ' + italic;
  if (style.Contains(fsBold))
    return bold;
  return style.Contains(fsItalic) ? italic : QtText("QFontDatabase", "Normal");
}

QListWidget *ChoiceList(const char *objectName) {
  auto *list = new QListWidget;
  list->setObjectName(objectName);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  return list;
}

// Leaves the list with no current item when the text is not listed, for example a font size of 13,
// so OK stays disabled until the user picks one.
void SelectText(QListWidget *list, const QString &text) {
  QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
  if (!found.isEmpty())
    list->setCurrentItem(found.first());
}

bool HasChoice(const QListWidget *list) { return list->currentRow() >= 0; }

} // namespace

// Ordered so that a style's index is bold * 2 + italic, which the constructor relies on to
// preselect the font's style.
const TFontStyles FontChooser::kStyles[4] = {{}, {fsItalic}, {fsBold}, {fsBold, fsItalic}};

FontChooser::FontChooser(const TFont &font, bool effects, QWidget *owner)
    : QDialog(owner), font_(font), faces_(ChoiceList("faces")), styles_(ChoiceList("styles")),
      sizes_(ChoiceList("sizes")), effects_(new QGroupBox(QtText("QFontDialog", "Effects"))),
      underline_(new QCheckBox(QtText("QFontDialog", "&Underline"))),
      strikeOut_(new QCheckBox(QtText("QFontDialog", "Stri&keout"))), sample_(new QLabel) {
  setWindowTitle(QtText("QFontDialog", "Select Font"));
  for (const AnsiString &face : Screen->Fonts())
    faces_->addItem(ToQString(face));
  for (const TFontStyles &style : kStyles)
    styles_->addItem(StyleName(style));
  for (int points : kPointSizes)
    sizes_->addItem(QString::number(points));
  SelectText(faces_, ToQString(font.Name()));
  // For example bold without italic gives row 2, "Bold".
  styles_->setCurrentRow(static_cast<int>(font.Style().Contains(fsBold)) * 2 +
                         static_cast<int>(font.Style().Contains(fsItalic)));
  SelectText(sizes_, QString::number(font.Size()));
  underline_->setChecked(font.Style().Contains(fsUnderline));
  strikeOut_->setChecked(font.Style().Contains(fsStrikeOut));

  auto *effectsLayout = new QVBoxLayout(effects_);
  effectsLayout->addWidget(strikeOut_);
  effectsLayout->addWidget(underline_);
  // When hidden, Chosen drops underline and strike-out even if the starting font had them checked.
  effects_->setVisible(effects);
  auto *sampleBox = new QGroupBox(QtText("QFontDialog", "Sample"));
  auto *sampleLayout = new QVBoxLayout(sampleBox);
  sample_->setObjectName("sample");
  sample_->setText(QStringLiteral("Aaあぁアァ亜宇"));
  sample_->setAlignment(Qt::AlignCenter);
  sample_->setMinimumSize(220, 60);
  sampleLayout->addWidget(sample_);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  ok_ = buttons->button(QDialogButtonBox::Ok);

  auto *layout = new QGridLayout(this);
  // Untranslated keys passed to QtText per column; the "&" marks a mnemonic that, through
  // setBuddy, moves focus to the list below it.
  const char *headings[] = {"&Font", "Font st&yle", "&Size"};
  QListWidget *lists[] = {faces_, styles_, sizes_};
  for (int column = 0; column < 3; ++column) {
    auto *heading = new QLabel(QtText("QFontDialog", headings[column]));
    heading->setBuddy(lists[column]);
    layout->addWidget(heading, 0, column);
    layout->addWidget(lists[column], 1, column);
  }
  layout->setColumnStretch(0, 3);
  layout->setColumnStretch(1, 2);
  layout->setColumnStretch(2, 1);
  layout->addWidget(effects_, 2, 0);
  layout->addWidget(sampleBox, 2, 1, 1, 2);
  layout->addWidget(buttons, 3, 0, 1, 3);

  // Connected only after the preselection above, so those changes run nothing; the ShowChoice call
  // at the end brings OK and the sample in line once.
  for (QListWidget *list : lists)
    connect(list, &QListWidget::currentRowChanged, this, [this] { ShowChoice(); });
  for (QCheckBox *box : {underline_, strikeOut_})
    connect(box, &QCheckBox::toggled, this, [this] { ShowChoice(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  ShowChoice();
}

TFont FontChooser::Chosen() const {
  TFont font = font_;
  if (HasChoice(faces_))
    font.SetName(win32::Utf8ToCp932(faces_->currentItem()->text().toStdString()));
  // The face's own character set, asked of the face as named: with the Japanese set a face
  // without Japanese would be replaced as a whole, and the choice would no longer be this face.
  font.SetCharset(ANSI_CHARSET);
  if (QFontDatabase::writingSystems(ToQFont(font).family()).contains(QFontDatabase::Japanese))
    font.SetCharset(SHIFTJIS_CHARSET);
  // Rows match kPointSizes one to one, since the list was filled from that array in order.
  if (HasChoice(sizes_))
    font.SetSize(kPointSizes[sizes_->currentRow()]);
  // With no style row current (-1), this falls back to kStyles[0], regular.
  TFontStyles style = kStyles[std::max(0, styles_->currentRow())];
  if (!effects_->isHidden()) {
    if (underline_->isChecked())
      style << fsUnderline;
    if (strikeOut_->isChecked())
      style << fsStrikeOut;
  }
  font.SetStyle(style);
  return font;
}

// The sample shows Chosen's font even while OK is disabled, with any missing choice taken from the
// starting font.
void FontChooser::ShowChoice() {
  ok_->setEnabled(HasChoice(faces_) && HasChoice(styles_) && HasChoice(sizes_));
  sample_->setFont(ToQFont(Chosen()));
}

} // namespace vcl
