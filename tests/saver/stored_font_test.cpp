#include "saver/saver_form.h"
#include "tests/saver/saver_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace saver_test {
namespace {

using StoredFont = SaverFixture;

// The face of Settei.ini reaches both writers, with Font.dat's style and Settei.ini's character
// set, only when it is among the installed fonts; otherwise both keep the form's bold Mincho. The
// sizes always stay the form's.
TEST_F(StoredFont, BothWritersTakeAnInstalledStoredFaceWithItsStyleAndCharacterSet) {
  struct Case {
    const char *iniUtf8;            // the Font section of Settei.ini, or null for none
    std::optional<std::string> dat; // Font.dat, or nothing for none
    const char *face;
    TFontStyles style;
    TFontCharset charset;
  };
  const Case cases[] = {
      // The Japanese Windows faces, listed through their stand-ins.
      {"Name=ＭＳ ゴシック\r\nCharset=128\r\n", std::string(1, '\x00'), "ＭＳ ゴシック", {}, 128},
      {"Name=ＭＳ Ｐ明朝\r\n", std::string(1, '\x01'), "ＭＳ Ｐ明朝", {fsBold}, 128},
      {"Name=ＭＳ Ｐゴシック\r\nCharset=384\r\n",
       "\x03",
       "ＭＳ Ｐゴシック",
       {fsBold, fsItalic},
       128},
      {"Name=ＭＳ 明朝\r\nCharset=0\r\n", std::string(1, '\x02'), "ＭＳ 明朝", {fsItalic}, 0},
      // No name: "ＭＳ 明朝"; an empty Font.dat: no style; bytes after the first are not read.
      {"Charset=128\r\n", "", "ＭＳ 明朝", {}, 128},
      {"Name=IPAGothic\r\n", std::string("\x04\x01", 2), "IPAGothic", {fsUnderline}, 128},
      // Not installed, or only in another letter case: the form's font, nothing of the files.
      {"Name=存在しない書体\r\nCharset=0\r\n", std::string(1, '\x00'), "ＭＳ 明朝", {fsBold}, 128},
      {"Name=ipagothic\r\nCharset=0\r\n", std::string(1, '\x00'), "ＭＳ 明朝", {fsBold}, 128},
      // Without Font.dat the Font section is not read at all.
      {"Name=ＭＳ ゴシック\r\nCharset=0\r\n", std::nullopt, "ＭＳ 明朝", {fsBold}, 128},
  };
  for (const Case &c : cases) {
    std::filesystem::remove(UserData / "Font.dat");
    WriteUserFile("Settei.ini", win32::Utf8ToCp932(std::string("[Font]\r\n") + c.iniUtf8));
    if (c.dat)
      WriteUserFile("Font.dat", *c.dat);
    CreateSaver();
    for (TPVTextWriter *writer : {Form->CharWriter.get(), Form->AnswerWriter.get()}) {
      const TFont &font = *writer->GetFont();
      EXPECT_EQ(win32::Cp932ToUtf8(font.Name()), c.face) << c.iniUtf8;
      EXPECT_EQ(font.Style(), c.style) << c.iniUtf8;
      EXPECT_EQ(font.Charset(), c.charset) << c.iniUtf8;
    }
    EXPECT_EQ(Form->CharWriter->GetFont()->Height(), -32);
    EXPECT_EQ(Form->AnswerWriter->GetFont()->Size(), 36);
    Form->Free();
    Form = nullptr;
  }
}

// The coverage of a text texture's image area (the alpha of its white glyphs), row by row.
std::vector<std::uint8_t> Coverage(TZQTexture &texture) {
  std::vector<std::uint8_t> coverage;
  D3DLOCKED_RECT locked{};
  const RECT whole{0, 0, static_cast<LONG>(texture.Width), static_cast<LONG>(texture.Height)};
  if (texture.LockRect(0, whole, D3DLOCK_READONLY, locked) != D3D_OK)
    return coverage;
  for (UINT y = 0; y < texture.Height; ++y)
    for (UINT x = 0; x < texture.Width; ++x)
      coverage.push_back(
          static_cast<const std::uint8_t *>(locked.pBits)[y * locked.Pitch + x * 4 + 3]);
  texture.UnlockRect();
  return coverage;
}

bool HasInk(const std::vector<std::uint8_t> &coverage) {
  return std::count_if(coverage.begin(), coverage.end(), [](std::uint8_t a) { return a > 128; }) >
         20;
}

// The font chooser lists every installed face, the colour emoji face too, which has no outline
// to draw at the writers' sizes: the saver still starts with it stored, in either character set,
// and each character and the answer show ink of their own.
TEST_F(StoredFont, AStoredFaceWithoutOutlinesStillShowsTheKanaAndTheAnswer) {
  for (const char *charset : {"0", "128"}) {
    SCOPED_TRACE(std::string("character set ") + charset);
    WriteUserFile("Settei.ini", std::string("[Font]\r\nName=Noto Color Emoji\r\nCharset=") +
                                    charset + "\r\n[SeikaiStartTime]\r\nValue=2\r\n");
    WriteUserFile("Font.dat", "\x01");
    CreateSaver();
    EXPECT_EQ(Form->AnswerWriter->GetFont()->Name(), "Noto Color Emoji");
    ASSERT_GT(Form->CharCount, 1);
    std::map<char16_t, std::vector<std::uint8_t>> pictures;
    for (std::int32_t i = 0; i < Form->CharCount; ++i) {
      std::vector<std::uint8_t> picture = Coverage(*Form->CharTex[i]);
      EXPECT_TRUE(HasInk(picture)) << i;
      pictures.emplace(Form->CurrentReading[i], picture);
    }
    for (auto a = pictures.begin(); a != pictures.end(); ++a)
      for (auto b = std::next(a); b != pictures.end(); ++b)
        EXPECT_NE(a->second, b->second) << "two characters drawn alike";
    FramesUntil([&] { return Form->AnswerShown; }, 80 + 40 * 24);
    ASSERT_TRUE(Form->AnswerShown);
    EXPECT_TRUE(HasInk(Coverage(*Form->AnswerTextTex[0])));
    NextFrame();
    Form->Free();
    Form = nullptr;
  }
}

} // namespace
} // namespace saver_test
