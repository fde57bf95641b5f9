/*
 * Checks that giving a font a colour recolours a Qt button's text in the active and inactive
 * palette groups but leaves the disabled group's grey.
 */
#include "platform/vcl/qt_font.h"

#include "platform/vcl/form_widget.h"

#include "vcl_fixture.h"

#include <QPushButton>

namespace {

class QtFontTest : public VclTest {};

TEST_F(QtFontTest, FontColourLeavesDisabledTextGreyed) {
  QPushButton button;
  // This is read before ApplyFont, so the last check shows that the disabled colour is untouched.
  QColor greyed = button.palette().color(QPalette::Disabled, QPalette::ButtonText);
  TFont font;
  font.SetColor(clGreen);
  vcl::ApplyFont(&button, font);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    EXPECT_EQ(button.palette().color(group, QPalette::ButtonText), vcl::ToQColor(clGreen));
  EXPECT_EQ(button.palette().color(QPalette::Disabled, QPalette::ButtonText), greyed);
}

} // namespace
