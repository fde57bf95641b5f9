#include "platform/vcl/jpeg.h"

#include <gtest/gtest.h>

#include "tests/support/jpeg_builder.h"
#include "tests/support/memory_stream.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct LoadCost {
  int exitCode = -1; // 0 when the load raised EJPEG, 1 when it decoded, 2 for another failure
  long extraKiB = 0; // the most the child held beyond what this process had ever held
};

// Loads the bytes in a child process, whose peak memory tells what the load allocated and
// filled (a runaway load also ends there, not in the test program).
LoadCost LoadInChild(const std::vector<std::uint8_t> &bytes) {
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  pid_t pid = fork();
  if (pid == 0) {
    int code = 2;
    try {
      TMemoryStream stream = support::StreamOf(bytes);
      TJPEGImage picture;
      picture.LoadFromStream(stream);
      picture.DIBNeeded();
      code = 1;
    } catch (const EJPEG &) {
      code = 0;
    } catch (...) {
    }
    _exit(code);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss - before.ru_maxrss};
}

} // namespace

TEST(TJPEGImage, DecodesToTopDownRgbRows) {
  TMemoryStream stream = support::StreamOf(support::RedBluePicture(32, 16));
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
  std::vector<std::uint8_t> good = support::RedBluePicture(16, 16);
  std::vector<std::vector<std::uint8_t>> damaged = {
      {},
      {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'},
      std::vector<std::uint8_t>(good.begin(), good.begin() + 40),
      {0xFF, 0xD8, 0xFF, 0xD9}, // a start and an end with no picture between
  };
  TJPEGImage picture;
  TMemoryStream first = support::StreamOf(good);
  picture.LoadFromStream(first);
  for (const auto &bytes : damaged) {
    TMemoryStream stream = support::StreamOf(bytes);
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

// A few kilobytes whose header claims a huge progressive picture: refused from the header (past
// 2^28 pixels) or by the decoder's memory bound (coefficients of 2^28 pixels would take 768 MB),
// before any buffer of the claimed size is filled.
TEST(TJPEGImage, PictureClaimingAHugeSizeIsRefusedWithinBoundedMemory) {
  for (auto [width, height] : {std::pair{30000, 30000}, {65500, 65500}, {16000, 16000}}) {
    LoadCost cost = LoadInChild(support::ProgressiveClaimingSize(width, height));
    EXPECT_EQ(cost.exitCode, 0) << width << " x " << height;
    EXPECT_LT(cost.extraKiB, 64 * 1024) << width << " x " << height;
  }
  EXPECT_EQ(LoadInChild(support::ProgressiveClaimingSize(16, 16)).exitCode, 1);
}

// The headers alone, 148 bytes, can claim 65296 x 4099 pixels, within 2^28: the decoder would pad
// every row, and the bitmap made of them would be refused for its width. Refused from the header,
// with libjpeg's own error for a picture beyond its largest (65500), before a row is decoded or a
// buffer of the claimed size is made; a side of MaxJPEGSide is still decoded.
TEST(TJPEGImage, PictureDeclaringASideBeyondTheLongestBitmapIsRefusedFromItsHeader) {
  struct Case {
    int width;
    int height;
    bool decodes;
  };
  for (Case c :
       {Case{65296, 4099, false}, Case{4099, 65296, false}, Case{MaxJPEGSide + 1, 8, false},
        Case{8, MaxJPEGSide + 1, false}, Case{MaxJPEGSide, 8, true}, Case{8, MaxJPEGSide, true}}) {
    LoadCost cost = LoadInChild(support::HeaderOnlyPicture(c.width, c.height));
    EXPECT_EQ(cost.exitCode, c.decodes ? 1 : 0) << c.width << " x " << c.height;
    EXPECT_LT(cost.extraKiB, 64 * 1024) << c.width << " x " << c.height;
  }
  const auto message = [](int width, int height) {
    TMemoryStream stream = support::StreamOf(support::HeaderOnlyPicture(width, height));
    TJPEGImage picture;
    try {
      picture.LoadFromStream(stream);
    } catch (const EJPEG &error) {
      return win32::Cp932ToUtf8(error.Message);
    }
    return std::string("decoded");
  };
  EXPECT_EQ(message(MaxJPEGSide + 1, 8), message(65535, 8));
  EXPECT_EQ(message(MaxJPEGSide + 1, 8).rfind("JPEG エラー #", 0), 0u);
}

// Every scan of a progressive picture is another pass over all its coefficients, so a file of
// very many scans (each a few bytes) froze the start-up for minutes. A real picture has about 10;
// the decoder stops at the 65th, so the count decides, whatever the picture's size.
TEST(TJPEGImage, ProgressivePictureOfTooManyScansIsRefused) {
  struct Case {
    int scans;
    bool decodes;
  };
  for (Case c : {Case{10, true}, Case{64, true}, Case{65, false}, Case{10000, false}}) {
    TMemoryStream stream = support::StreamOf(support::ProgressiveWithScans(32, 16, c.scans));
    TJPEGImage picture;
    try {
      picture.LoadFromStream(stream);
      picture.DIBNeeded();
      EXPECT_TRUE(c.decodes) << c.scans << " scans";
      EXPECT_EQ(picture.Width(), 32) << c.scans << " scans";
      EXPECT_GT(picture.RGBRow(8)[2 * 3], 200) << "red on the left";
    } catch (const EJPEG &error) {
      EXPECT_FALSE(c.decodes) << c.scans << " scans";
      EXPECT_EQ(win32::Cp932ToUtf8(error.Message).rfind("JPEG エラー #", 0), 0u) << error.Message;
    }
  }
}

// The header gives the size at each of libjpeg's scales (each side divided and rounded up), so a
// caller chooses before anything is decoded; the rows come at the scale chosen.
TEST(TJPEGImage, GivesTheSizeOfEveryScaleFromItsHeaderAndDecodesAtTheOneSet) {
  struct Case {
    TJPEGScale scale;
    int width;
    int height;
  };
  TMemoryStream stream = support::StreamOf(support::RedBluePicture(1000, 750));
  TJPEGImage picture;
  picture.LoadFromStream(stream);
  for (Case c : {Case{jsFullSize, 1000, 750}, Case{jsHalf, 500, 375}, Case{jsQuarter, 250, 188},
                 Case{jsEighth, 125, 94}}) {
    picture.SetScale(c.scale);
    EXPECT_EQ(picture.Width(), c.width) << c.scale;
    EXPECT_EQ(picture.Height(), c.height) << c.scale;
  }
  for (TJPEGScale scale : {jsEighth, jsHalf}) {
    picture.SetScale(scale);
    const std::uint8_t *last = picture.RGBRow(picture.Height() - 1);
    const int right = (picture.Width() - 2) * 3;
    EXPECT_GT(last[0], 200) << scale << ": red on the left";
    EXPECT_GT(last[right + 2], 200) << scale << ": blue on the right";
    EXPECT_LT(last[right], 60) << scale;
  }
}

namespace {

// The colours at the centres of the picture's quarters, top left, top right, bottom left, bottom
// right: R, G, B or W for red, green, blue and white, ? for anything else.
std::string Quarters(const TJPEGImage &picture) {
  std::string colours;
  for (int y : {picture.Height() / 4, picture.Height() * 3 / 4})
    for (int x : {picture.Width() / 4, picture.Width() * 3 / 4}) {
      const std::uint8_t *pixel = picture.RGBRow(y) + x * 3;
      const auto on = [&](int channel) { return pixel[channel] > 200; };
      const auto off = [&](int channel) { return pixel[channel] < 60; };
      char colour = '?';
      if (on(0) && on(1) && on(2))
        colour = 'W';
      else if (on(0) && off(1) && off(2))
        colour = 'R';
      else if (off(0) && on(1) && off(2))
        colour = 'G';
      else if (off(0) && off(1) && on(2))
        colour = 'B';
      colours += colour;
    }
  return colours;
}

} // namespace

// A camera stores the picture as its sensor lay and says in EXIF how to turn it: the picture is
// seen turned, at every scale. Stored: red and green above blue and white, 128 x 64. A file
// without the tag, or with a damaged one, is seen as stored.
TEST(TJPEGImage, IsSeenTurnedAsItsExifOrientationSays) {
  struct Case {
    const char *name;
    std::vector<std::uint8_t> segment; // none when empty
    int width;
    int height;
    const char *quarters;
    TJPEGScale scale = jsFullSize;
  };
  using support::ExifOrientationSegment;
  std::vector<std::uint8_t> cutShort = ExifOrientationSegment(6);
  cutShort.resize(6 + 12); // the TIFF header and the entry count, not the entry
  std::vector<std::uint8_t> noTiff = {'E', 'x', 'i', 'f', 0, 0, 'J', 'F', 'I', 'F', 0, 6};
  const Case cases[] = {
      {"no EXIF", {}, 128, 64, "RGBW"},
      {"1, as stored", ExifOrientationSegment(1), 128, 64, "RGBW"},
      {"2, mirrored left to right", ExifOrientationSegment(2), 128, 64, "GRWB"},
      {"3, half round", ExifOrientationSegment(3), 128, 64, "WBGR"},
      {"4, mirrored top to bottom", ExifOrientationSegment(4), 128, 64, "BWRG"},
      {"5, along the falling diagonal", ExifOrientationSegment(5), 64, 128, "RBGW"},
      {"6, a quarter clockwise", ExifOrientationSegment(6), 64, 128, "BRWG"},
      {"7, along the rising diagonal", ExifOrientationSegment(7), 64, 128, "WGBR"},
      {"8, a quarter anticlockwise", ExifOrientationSegment(8), 64, 128, "GWRB"},
      {"6 in big-endian order", ExifOrientationSegment(6, true), 64, 128, "BRWG"},
      {"6 at half size", ExifOrientationSegment(6), 32, 64, "BRWG", jsHalf},
      {"3 at an eighth", ExifOrientationSegment(3), 16, 8, "WBGR", jsEighth},
      {"0", ExifOrientationSegment(0), 128, 64, "RGBW"},
      {"9", ExifOrientationSegment(9), 128, 64, "RGBW"},
      {"6 as text", ExifOrientationSegment(6, false, 2), 128, 64, "RGBW"},
      {"the entry cut off", cutShort, 128, 64, "RGBW"},
      {"no TIFF data", noTiff, 128, 64, "RGBW"},
  };
  const std::vector<std::uint8_t> stored = support::FourColourPicture(128, 64);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream stream =
        support::StreamOf(c.segment.empty() ? stored : support::WithExifSegment(stored, c.segment));
    TJPEGImage picture;
    picture.LoadFromStream(stream);
    picture.SetScale(c.scale);
    EXPECT_EQ(picture.Width(), c.width);
    EXPECT_EQ(picture.Height(), c.height);
    EXPECT_EQ(Quarters(picture), c.quarters);
  }
}
