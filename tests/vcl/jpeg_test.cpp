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
      EXPECT_TRUE(c.decodes) << c.scans << " scans";
      EXPECT_EQ(picture.Width(), 32) << c.scans << " scans";
      EXPECT_GT(picture.RGBRow(8)[2 * 3], 200) << "red on the left";
    } catch (const EJPEG &error) {
      EXPECT_FALSE(c.decodes) << c.scans << " scans";
      EXPECT_EQ(win32::Cp932ToUtf8(error.Message).rfind("JPEG エラー #", 0), 0u) << error.Message;
    }
  }
}
