// The shipped data folder as the saver finds it: the firefly pictures in the image archive, the
// background picture and the texts.
#include "archive/vla_archive.h"
#include "platform/win32/cp932.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string DistPath(const std::string &name) {
  const char *dist = std::getenv("SAYLOOM_DIST_DIR");
  return std::string(dist ? dist : SAYLOOM_BUILT_DIST_DIR) + "/" + name;
}

Bytes ReadFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << path;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::uint32_t Get32(const std::uint8_t *bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb; // top row first
};

Picture DecodeBmp24(TMemoryStream &stream) {
  const auto *bmp = static_cast<const std::uint8_t *>(stream.Memory());
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(Get32(bmp + 14), 40u);
  EXPECT_EQ(bmp[28], 24);
  Picture picture{static_cast<int>(Get32(bmp + 18)), static_cast<int>(Get32(bmp + 22)), {}};
  const int rowSize = (picture.width * 3 + 3) & ~3;
  EXPECT_EQ(stream.GetSize(), Get32(bmp + 10) + rowSize * picture.height);
  for (int y = picture.height - 1; y >= 0; --y)
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t *pixel = bmp + Get32(bmp + 10) + y * rowSize + x * 3;
      picture.rgb.push_back(pixel[2] << 16 | pixel[1] << 8 | pixel[0]);
    }
  return picture;
}

TEST(ShippedData, FireflyPicturesArePackedOnAWhiteKey) {
  const std::string archive = DistPath("SayloomLumivaneSaverData/sayloom.vla");
  EXPECT_EQ(Get32(ReadFile(archive).data()), 1u) << "packed";
  for (const char *id : {"Flickett.bmp", "Hikari1.bmp"}) {
    SCOPED_TRACE(id);
    auto entry = VLALoadFileEntry(archive, id);
    Picture picture = DecodeBmp24(*entry);
    ASSERT_GT(picture.width, 0);
    const std::size_t last = picture.rgb.size() - 1;
    for (std::size_t corner :
         {std::size_t{0}, std::size_t(picture.width - 1), last - picture.width + 1, last})
      EXPECT_EQ(picture.rgb[corner], 0xFFFFFFu);
    // A kept pixel must stay apart from the key even when a 16-bit texture drops low bits.
    int kept = 0;
    for (std::uint32_t rgb : picture.rgb) {
      if (rgb == 0xFFFFFF)
        continue;
      ++kept;
      EXPECT_FALSE((rgb & 0xF0F0F0) == 0xF0F0F0) << std::hex << rgb;
    }
    EXPECT_GT(kept, static_cast<int>(picture.rgb.size()) / 3);
  }
  Picture body = DecodeBmp24(*VLALoadFileEntry(archive, "Flickett.bmp"));
  EXPECT_LE(13 * body.width, 800) << "13 landed bodies fill one row";
}

// The frame and the size from the start-of-frame marker: baseline (SOF0) and 800 x 600.
TEST(ShippedData, BackgroundIsABaselineJpegOfTheScreensSize) {
  const Bytes jpeg = ReadFile(DistPath("SayloomLumivaneSaverData/Haikei.jpg"));
  ASSERT_GT(jpeg.size(), 4u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  std::size_t at = 2;
  while (at + 9 < jpeg.size() && !(jpeg[at + 1] >= 0xC0 && jpeg[at + 1] <= 0xC3))
    at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]);
  ASSERT_LT(at + 9, jpeg.size());
  EXPECT_EQ(jpeg[at + 1], 0xC0);
  EXPECT_EQ(jpeg[at + 5] << 8 | jpeg[at + 6], 600);
  EXPECT_EQ(jpeg[at + 7] << 8 | jpeg[at + 8], 800);
}

std::vector<std::string> CrLfLines(const Bytes &text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      lines.emplace_back();
      ++i;
      continue;
    }
    EXPECT_NE(text[i], '\n') << "lone LF at " << i;
    EXPECT_NE(text[i], '\r') << "lone CR at " << i;
    lines.back().push_back(static_cast<char>(text[i]));
  }
  EXPECT_EQ(lines.back(), "") << "ends with a line break";
  lines.pop_back();
  return lines;
}

// UTF-8, what a Linux editor opens, in characters that code page 932 holds, so the saver reads the
// template's lines and a user's added pairs as UTF-8 and the system can hold every one of them.
TEST(ShippedData, TextsAreUtf8WithCrLf) {
  const Bytes addedWords = ReadFile(DistPath("SayloomLumivaneSaverData/追加問題.txt"));
  EXPECT_TRUE(win32::CanOnlyBeUtf8(std::string(addedWords.begin(), addedWords.end())));
  const std::vector<std::string> header = CrLfLines(addedWords);
  // Exactly the 14 header lines that the saver skips, so the template offers no proverb.
  EXPECT_EQ(header.size(), 14u);
  const Bytes readMe = ReadFile(DistPath("ReadMe.txt"));
  EXPECT_EQ(readMe, ReadFile(DistPath("SayloomLumivaneSaverData/ReadMe.txt")));
  const std::vector<std::string> lines = CrLfLines(readMe);
  for (const std::vector<std::string> *text : {&header, &lines})
    for (const std::string &line : *text)
      EXPECT_TRUE(win32::Utf8ToCp932Exactly(line)) << line;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind("■ ルミナーレ", 0), 0u);
  // The default Windows folder as GetWindowsDirectoryA makes it.
  const std::string text(readMe.begin(), readMe.end());
  EXPECT_NE(text.find("$XDG_DATA_HOME/SayloomLumivane/Windows"), std::string::npos);
  EXPECT_NE(text.find("~/.local/share/SayloomLumivane/Windows"), std::string::npos);
}

} // namespace
