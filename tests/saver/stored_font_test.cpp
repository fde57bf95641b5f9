#include "saver/saver_form.h"
#include "tests/saver/saver_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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

} // namespace
} // namespace saver_test
