#include "saver/saver_form.h"

#include "platform/win32/user32.h"
#include "platform/win32/winmm.h"
#include "settings/pass_word_record.h"
#include "settings/user_data_files.h"
#include "tests/saver/saver_fixture.h"
#include "tests/support/jpeg_builder.h"

#include <gtest/gtest.h>

namespace saver_test {
namespace {

using SaverForm = SaverFixture;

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

// A camera's picture is wider or taller than 4096, which the device once refused, ending the
// saver with a black screen. Sides of the device's longest, 8192, are loaded whole and drawn
// dimmed over the whole screen as the shipped picture is: red on the left, blue on the right.
TEST_F(SaverForm, ABackgroundOfTheLongestTextureSideIsShownDimmedOverTheScreen) {
  for (auto [width, height] : {std::pair{8192, 96}, {96, 8192}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    WriteBackground(support::RedBluePicture(width, height));
    CreateSaver();
    ASSERT_NE(Form->BackgroundTex->Texture, nullptr);
    EXPECT_EQ(Form->BackgroundTex->Width, static_cast<UINT>(width));
    EXPECT_EQ(Form->BackgroundTex->Height, static_cast<UINT>(height));
    NextFrame();
    int screenWidth = 0;
    int screenHeight = 0;
    const std::vector<std::uint32_t> pixels = BackBufferPixels(screenWidth, screenHeight);
    // Each half of the screen is its half of the picture at 102 / 255, bar the fireflies.
    int dimRed = 0;
    int dimBlue = 0;
    for (int y = 0; y < screenHeight; ++y)
      for (int x = 0; x < screenWidth; ++x) {
        const std::uint32_t pixel = pixels[std::size_t(y) * screenWidth + x] & 0xFFFFFF;
        const bool left = x < screenWidth / 2;
        dimRed += left && (pixel >> 16) >= 98 && (pixel >> 16) <= 104 && (pixel & 0xFFFF) < 0x0808;
        dimBlue += !left && (pixel & 0xFF) >= 98 && (pixel & 0xFF) <= 104 && pixel < 0x080800;
      }
    const int half = screenWidth / 2 * screenHeight;
    EXPECT_GT(dimRed, half * 9 / 10);
    EXPECT_GT(dimBlue, half * 9 / 10);
    Form->Free();
    Form = nullptr;
  }
}

TEST_F(SaverForm, ReadsTheTimesAsTheyStandWrappingAnOverflowingProduct) {
  WriteUserFile("Settei.ini",
                "[SeikaiStartTime]\r\nValue=3000000\r\n[SeikaiHyojiTime]\r\nValue=0x14\r\n"
                "[AddWord]\r\nOnly=1\r\n");
  CreateSaver();
  EXPECT_EQ(Form->SeikaiStartTimeMs, -1294967296);
  EXPECT_EQ(Form->SeikaiHyojiTimeMs, 20000);
  EXPECT_FALSE(Form->OnlyAdded) << "no added proverb to ask";
}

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

INSTANTIATE_TEST_SUITE_P(AnySide, SaverFormMouseSlack,
                         ::testing::Values(std::pair{0, 11}, std::pair{0, -11}, std::pair{11, 0},
                                           std::pair{-11, 0}));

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
  for (char key : std::string("secret"))
    Form->KeyPress(key);
  EXPECT_FALSE(Application->Terminated());
  Form->KeyDown(deleteKey, 0);
  for (char key : std::string("Secret"))
    Form->KeyPress(key);
  EXPECT_TRUE(Application->Terminated());
}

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

TEST_F(SaverForm, AStoredPasswordWithoutItsSettingIsNotInForce) {
  SavePassWordRecord("Secret");
  CreateSaver();
  EXPECT_FALSE(Form->PassWordActive);
}

} // namespace
} // namespace saver_test
