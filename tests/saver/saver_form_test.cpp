/*
 * Drives the saver form through a shared fixture: each test writes user files such as Settei.ini,
 * creates the form, feeds it mouse, key and close events, and checks the form's fields and whether
 * the application was terminated. While a music set-up is pending, input is held back; it runs
 * once the clock has advanced 500 ms and a pass has been made. A separate test calls
 * BackgroundScale on header-only JPEG streams, with no form created.
 */
#include "saver/saver_form.h"

#include "platform/win32/user32.h"
#include "platform/win32/winmm.h"
#include "settings/pass_word_record.h"
#include "settings/user_data_files.h"
#include "tests/saver/saver_fixture.h"
#include "tests/support/jpeg_builder.h"
#include "tests/support/memory_stream.h"

#include <gtest/gtest.h>

namespace saver_test {
namespace {

using SaverForm = SaverFixture;

// With no Settei.ini the times default to 70000 and 5000 ms. One timer period stays active while
// the form lives, and freeing the form takes it back to zero.
TEST_F(SaverForm, StartsFullScreenWithTheFirstTurnAndDefaultTimes) {
  CreateSaver();
  EXPECT_EQ(Form->ScreenW, 800);
  EXPECT_EQ(Form->ScreenH, 600);
  EXPECT_TRUE(win32::CursorHidden());
  EXPECT_EQ(win32::ActiveTimerPeriods(), 1);
  EXPECT_EQ(Form->SeikaiStartTimeMs, 70000);
  EXPECT_EQ(Form->SeikaiHyojiTimeMs, 5000);
  EXPECT_FALSE(Form->MusicOn);
  EXPECT_FALSE(Form->PassWordActive);
  // -1 means no first mouse position has been recorded yet; the first MouseMove sets it.
  EXPECT_EQ(Form->MouseStartX, -1);
  EXPECT_EQ(Form->GatherIndex, -1);
  EXPECT_EQ(Form->TurnStart, Clock.Now());
  EXPECT_EQ(Form->CreateEndTime, Clock.Now());
  EXPECT_EQ(Form->Fireflies.size(), 39u);
  EXPECT_EQ(Form->CharTex.size(), 39u);
  EXPECT_EQ(Form->BodyTex->Width, static_cast<UINT>(BodyWidth));
  EXPECT_EQ(Form->GlowTex->Height, static_cast<UINT>(GlowHeight));
  EXPECT_EQ(Form->BackgroundTex->Width, 800u);
  Form->Free();
  Form = nullptr;
  EXPECT_EQ(win32::ActiveTimerPeriods(), 0);
}

// The start time is multiplied by 1000 in 32 bits: 3000000 × 1000 = 3000000000, which wraps to
// 3000000000 − 4294967296 = −1294967296. The display time is read as hex, so 0x14 = 20 seconds =
// 20000 ms.
TEST_F(SaverForm, ReadsTheTimesAsTheyStandWrappingAnOverflowingProduct) {
  WriteUserFile("Settei.ini",
                "[SeikaiStartTime]\r\nValue=3000000\r\n[SeikaiHyojiTime]\r\nValue=0x14\r\n"
                "[AddWord]\r\nOnly=1\r\n");
  CreateSaver();
  EXPECT_EQ(Form->SeikaiStartTimeMs, -1294967296);
  EXPECT_EQ(Form->SeikaiHyojiTimeMs, 20000);
  EXPECT_FALSE(Form->OnlyAdded) << "no added proverb to ask";
}

// Fourteen lines come before the proverb and its reading in the CP932 added-word file. With Only=1
// and that entry present, OnlyAdded holds and the first turn is that proverb, whose reading has
// six kana.
TEST_F(SaverForm, AsksOnlyTheAddedProverbsWhenAskedAndThereAreSome) {
  std::string file;
  for (int line = 0; line < 14; ++line)
    file += "header\r\n";
  file += win32::Utf8ToCp932("住めば都\r\nすめばみやこ\r\n");
  WriteUserFile(win32::Cp932ToUtf8(AddedWordFileName()), file);
  WriteUserFile("Settei.ini", "[AddWord]\r\nOnly=1\r\n");
  CreateSaver();
  EXPECT_TRUE(Form->OnlyAdded);
  EXPECT_EQ(Form->CurrentIndex, 171);
  EXPECT_EQ(Form->CurrentReading, u"すめばみやこ");
  EXPECT_EQ(Form->CharCount, 6);
}

// The slack is exact: 10 pixels from the first position on any side keeps the saver, 11 on any
// side ends it.
class SaverFormMouseSlack : public SaverFixture,
                            public ::testing::WithParamInterface<std::pair<int, int>> {};

// The first move only records the start point. The four scripted moves each stay within 10 pixels
// on both axes, so the saver keeps running; the parameter then moves 11 pixels on one axis.
TEST_P(SaverFormMouseSlack, EndsOnAMouseMoveOfMoreThanTenPixelsFromTheFirstPosition) {
  CreateSaver();
  Form->MouseMove(0, 400, 300);
  EXPECT_EQ(Form->MouseStartX, 400);
  EXPECT_EQ(Form->MouseStartY, 300);
  for (const auto &[x, y] : {std::pair{410, 300}, {390, 310}, {405, 290}, {400, 300}})
    Form->MouseMove(0, x, y);
  EXPECT_FALSE(Application->Terminated());
  const auto [dx, dy] = GetParam();
  Form->MouseMove(0, 400 + dx, 300 + dy);
  EXPECT_TRUE(Application->Terminated());
}

// One case for each side: down, up, right and left.
INSTANTIATE_TEST_SUITE_P(AnySide, SaverFormMouseSlack,
                         ::testing::Values(std::pair{0, 11}, std::pair{0, -11}, std::pair{11, 0},
                                           std::pair{-11, 0}));

// While the music set-up is pending, neither a key nor a mouse move ends the saver, and the move
// records no start point. After the set-up pass the same key ends it.
TEST_F(SaverForm, EndsOnATypedCharacterButWaitsForTheMusicSetUp) {
  WriteUserFile("Settei.ini", "[BGM]\r\nMusic=1\r\n");
  CreateSaver();
  char key = 'a';
  Form->KeyPress(key);
  Form->MouseMove(0, 10, 10);
  EXPECT_FALSE(Application->Terminated());
  EXPECT_EQ(Form->MouseStartX, -1) << "not recorded while the set-up is pending";
  Clock.Advance(500);
  Pass();
  Form->KeyPress(key);
  EXPECT_TRUE(Application->Terminated());
}

// Once a password is in force, mouse moves far past the slack do not end the saver. Backspace is
// stored as a character, so "Secre\bSecret" never matches. Delete clears what has been typed.
TEST_F(SaverForm, WithAnExitPasswordOnlyTheTypedPasswordEndsIt) {
  SavePassWordRecord("Secret");
  WriteUserFile("Settei.ini", "[PassWord]\r\nUse=1\r\n");
  CreateSaver();
  ASSERT_TRUE(Form->PassWordActive);
  Form->MouseMove(0, 0, 0);
  Form->MouseMove(0, 300, 300);
  for (char key : std::string("Secre\bSecret"))
    Form->KeyPress(key);
  EXPECT_FALSE(Application->Terminated()) << "Backspace is typed like a letter";
  WORD deleteKey = VK_DELETE;
  Form->KeyDown(deleteKey, 0);
  EXPECT_TRUE(Form->TypedPassWord.empty());
  // The comparison is case-sensitive, so the lower-case spelling is refused.
  for (char key : std::string("secret"))
    Form->KeyPress(key);
  EXPECT_FALSE(Application->Terminated());
  Form->KeyDown(deleteKey, 0);
  for (char key : std::string("Secret"))
    Form->KeyPress(key);
  EXPECT_TRUE(Application->Terminated());
}

// Close is refused both before any key and after a partial password. The final matching key ends
// the saver by itself, without another Close.
TEST_F(SaverForm, WithAnExitPasswordACloseRequestIsRefusedUntilThePasswordIsTyped) {
  SavePassWordRecord("Secret");
  WriteUserFile("Settei.ini", "[PassWord]\r\nUse=1\r\n");
  CreateSaver();
  Form->Close();
  EXPECT_FALSE(Application->Terminated());
  for (char key : std::string("Secre"))
    Form->KeyPress(key);
  Form->Close();
  EXPECT_FALSE(Application->Terminated());
  char last = 't';
  Form->KeyPress(last);
  EXPECT_TRUE(Application->Terminated());
}

// The music set-up turns the music off when it finds none; a password typed while it was
// pending still ends the saver, in the set-up pass.
TEST_F(SaverForm, APasswordTypedBeforeAMusicSetUpThatFindsNoMusicEndsTheSaverInTheSetUpPass) {
  SavePassWordRecord("Secret");
  WriteUserFile("Settei.ini",
                "[PassWord]\r\nUse=1\r\n[BGM]\r\nMusic=1\r\nMusicName=missing.mp3\r\n");
  CreateSaver();
  for (char key : std::string("Secret"))
    Form->KeyPress(key);
  EXPECT_FALSE(Application->Terminated()) << "keys wait for the music set-up";
  Clock.Advance(500);
  Pass();
  EXPECT_FALSE(Form->MusicOn);
  EXPECT_TRUE(Application->Terminated());
}

// The record alone does not turn the password on; Settei.ini must also have [PassWord] Use=1.
TEST_F(SaverForm, AStoredPasswordWithoutItsSettingIsNotInForce) {
  SavePassWordRecord("Secret");
  CreateSaver();
  EXPECT_FALSE(Form->PassWordActive);
}

// The background is drawn over the 800 x 600 screen with point filtering: it is decoded at the
// smallest scale that still covers the screen, of those that fit the device's largest texture,
// chosen on the picture as it is seen (a phone's portrait stored on its side, EXIF orientation 6,
// is taller than wide). A picture that covers the screen at no scale that fits keeps the largest
// that fits; one that fits at none stays whole, for the device to refuse as before.
TEST(BackgroundScale, IsTheSmallestThatCoversTheScreenAndFitsTheDevice) {
  // orientation defaults to upright (1) and maxTextureSide to 8192. Worked cases: at half, 1600 ×
  // 1200 becomes 800 × 600 and covers the screen, but 1598 × 1198 becomes 799 × 599 and does not,
  // so it stays full size.
  struct Case {
    int width;
    int height;
    TJPEGScale scale;
    int orientation = 1;
    UINT maxTextureSide = 8192;
  };
  // 20000 × 2000 at a quarter is 5000 × 500, too short; at half it is 10000 wide, past 8192, so
  // the quarter stays. With orientation 6 the picture is seen as 4800 × 6400, and an eighth (600 ×
  // 800) is too narrow, so a quarter is chosen. With a 2048 limit, a quarter of 12000 is too wide
  // and the eighth (1500 × 375) is kept. 30000 × 3000 fits at no scale and stays whole.
  for (Case c :
       {Case{800, 600, jsFullSize}, Case{640, 480, jsFullSize}, Case{1598, 1198, jsFullSize},
        Case{1600, 1200, jsHalf}, Case{8000, 6000, jsEighth}, Case{9000, 6000, jsEighth},
        Case{12000, 3000, jsQuarter}, Case{16384, 4096, jsQuarter}, Case{30000, 3000, jsQuarter},
        Case{20000, 2000, jsQuarter}, Case{6400, 4800, jsQuarter, 6}, Case{6400, 4800, jsEighth, 3},
        Case{12000, 3000, jsEighth, 1, 2048}, Case{30000, 3000, jsFullSize, 1, 2048}}) {
    std::vector<std::uint8_t> header = support::HeaderOnlyPicture(c.width, c.height);
    if (c.orientation != 1)
      header = support::WithExifSegment(header, support::ExifOrientationSegment(c.orientation));
    TMemoryStream stream = support::StreamOf(header);
    TJPEGImage jpeg;
    jpeg.LoadFromStream(stream);
    D3DCAPS9 caps{};
    caps.MaxTextureWidth = caps.MaxTextureHeight = c.maxTextureSide;
    EXPECT_EQ(BackgroundScale(jpeg, caps, 800, 600), c.scale)
        << c.width << " x " << c.height << ", orientation " << c.orientation << ", textures up to "
        << c.maxTextureSide;
  }
}

} // namespace
} // namespace saver_test
