/*
 * Tests that choosing a face in the font chooser's "faces" list gives the chosen font that face's
 * own character set, and that the "sample" label's font starts from the matching family.
 */
#include "platform/vcl/font_chooser.h"

#include "vcl_fixture.h"

#include <QLabel>
#include <QListWidget>

namespace {

class FontChooserTest : public VclTest {};

TEST_F(FontChooserTest, AFaceKeepsItsOwnCharacterSetAndTheSampleShowsThatFace) {
  struct Case {
    const char *face;
    TFontCharset charset;
    const char *sampleFamily; // the family the sample's text starts from
  };
  const Case cases[] = {{"DejaVu Serif", ANSI_CHARSET, "DejaVu Serif"},
                        {"IPAMincho", SHIFTJIS_CHARSET, "IPAMincho"},
                        {"ＭＳ Ｐゴシック", SHIFTJIS_CHARSET, "IPAPGothic"}};
  for (const Case &c : cases) {
    // Each case gets a new chooser, so no earlier selection carries over.
    vcl::FontChooser chooser(TFont(), false, nullptr);
    auto *faces = chooser.findChild<QListWidget *>("faces");
    QList<QListWidgetItem *> found = faces->findItems(c.face, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << c.face;
    faces->setCurrentItem(found.first());
    EXPECT_EQ(chooser.Chosen().Charset(), c.charset) << c.face;
    EXPECT_EQ(chooser.findChild<QLabel *>("sample")->font().family().toStdString(), c.sampleFamily)
        << c.face;
  }
}

} // namespace
