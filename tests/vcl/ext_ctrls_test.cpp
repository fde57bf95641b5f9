/*
 * Tests TImage's Stretch setting with a picture whose left shows red and whose right shows blue,
 * checking grabbed pixels of the control in both modes.
 */
#include "platform/vcl/ext_ctrls.h"

#include "tests/support/jpeg_builder.h"
#include "vcl_fixture.h"

#include <QWidget>

using TImageTest = VclTest;

TEST_F(TImageTest, StretchedPictureFillsTheControlInBothDirections) {
  std::vector<std::uint8_t> bytes = support::RedBluePicture(32, 16);
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  auto picture = std::make_unique<TJPEGImage>();
  picture->LoadFromStream(stream);

  TForm form(nullptr);
  auto *image = new TImage(&form);
  image->SetParent(&form);
  // The control is 200 x 30, larger than the 32 x 16 picture.
  image->SetBounds(0, 0, 200, 30);
  image->SetPicture(std::move(picture));
  for (bool stretch : {true, false}) {
    image->SetStretch(stretch);
    QImage shown = image->Widget()->grab().toImage();
    // Both points sit inside the picture only when it is stretched over the whole control.
    QColor right = shown.pixelColor(190, 25);
    QColor left = shown.pixelColor(10, 25);
    EXPECT_GT(left.red(), 200) << stretch;
    if (stretch) {
      EXPECT_GT(right.blue(), 200);
      EXPECT_LT(right.red(), 60);
    } else {
      // Unstretched, x = 190 lies past the picture's 32 columns, so the picture's blue must not
      // appear there.
      EXPECT_FALSE(right.blue() > 200 && right.red() < 60) << "drawn beyond its own size";
    }
  }
}
