#include "platform/vcl/jpeg.h"

#include <gtest/gtest.h>

#include "jpeg_fixture.h"

namespace {

TMemoryStream StreamOf(const std::vector<std::uint8_t> &bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  return stream;
}

} // namespace

TEST(TJPEGImage, DecodesToTopDownRgbRows) {
  TMemoryStream stream = StreamOf(RedBluePicture(32, 16));
  TJPEGImage picture;
  picture.LoadFromStream(stream);
  ASSERT_EQ(picture.Width(), 32);
  ASSERT_EQ(picture.Height(), 16);
  for (int y : {0, 15}) {
    const std::uint8_t *row = picture.RGBRow(y);
    EXPECT_GT(row[2 * 3], 200); // red on the left
    EXPECT_LT(row[2 * 3 + 2], 60);
    EXPECT_LT(row[29 * 3], 60); // blue on the right
    EXPECT_GT(row[29 * 3 + 2], 200);
  }
}

TEST(TJPEGImage, DamagedPictureRaisesAJpegErrorAndKeepsThePreviousPicture) {
  std::vector<std::uint8_t> good = RedBluePicture(16, 16);
  std::vector<std::vector<std::uint8_t>> damaged = {
      {},
      {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'},
      std::vector<std::uint8_t>(good.begin(), good.begin() + 40),
      {0xFF, 0xD8, 0xFF, 0xD9}, // a start and an end with no picture between
  };
  TJPEGImage picture;
  TMemoryStream first = StreamOf(good);
  picture.LoadFromStream(first);
  for (const auto &bytes : damaged) {
    TMemoryStream stream = StreamOf(bytes);
    try {
      picture.LoadFromStream(stream);
      ADD_FAILURE() << "no error for " << bytes.size() << " bytes";
    } catch (const EJPEG &error) {
      EXPECT_EQ(win32::Cp932ToUtf8(error.Message).rfind("JPEG エラー #", 0), 0u) << error.Message;
    }
    EXPECT_EQ(picture.Width(), 16);
  }
}

TEST(TJPEGImage, MissingFileRaisesTheFileOpenError) {
  TJPEGImage picture;
  EXPECT_THROW(picture.LoadFromFile("/nonexistent/Haikei.jpg"), EFOpenError);
}
