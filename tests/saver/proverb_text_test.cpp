#include "saver/proverb_table.h"
#include "saver/proverb_turns.h"
#include "saver/saver_form.h"
#include "tests/saver/answer_split_reference.h"
#include "tests/saver/saver_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace saver_test {
namespace {

using ProverbText = SaverFixture;

// Every character the built-in proverbs show, in their readings and written forms.
std::set<char16_t> ProverbCharacters() {
  std::set<char16_t> characters;
  for (const TProverb &proverb : BuiltInProverbs)
    for (const char16_t *text : {proverb.Written, proverb.Reading})
      for (; *text != u'\0'; ++text)
        characters.insert(*text);
  return characters;
}

std::int32_t GlyphCode(const AnsiString &text) {
  std::int32_t code = 0;
  for (unsigned char byte : text)
    code = code * 256 + byte;
  return code;
}

// The rows and columns of the glyph's block that hold ink, in texture pixels from the pen at
// (0, 0); false for a glyph without ink.
bool InkBox(const TPVFontCacheData &glyph, RECT &box) {
  box = RECT{glyph.Width, glyph.Height, -1, -1};
  if (!glyph.Pixels)
    return false;
  for (std::int32_t y = 0; y < glyph.Height; ++y)
    for (std::int32_t x = 0; x < glyph.Width; ++x)
      if ((*glyph.Pixels)[static_cast<std::size_t>(y * glyph.Pitch + x * 4 + 3)] != 0)
        box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                   std::max<LONG>(box.right, x + 1), std::max<LONG>(box.bottom, y + 1)};
  if (box.right < 0)
    return false;
  box = RECT{box.left + glyph.OriginX, box.top + glyph.OriginY, box.right + glyph.OriginX,
             box.bottom + glyph.OriginY};
  return true;
}

// Each character as the saver writes it into a texture of its own: no ink of it may fall outside
// that texture, or the text writer cuts it (the dakuten of bold kana once lost their tops).
TEST_F(ProverbText, EveryCharacterOfTheBuiltInProverbsKeepsItsInkInsideItsTexture) {
  CreateSaver();
  struct Case {
    const char *face;
    TFontStyles style;
  };
  // The form's bold Mincho and a gothic face, in every style. The proportional faces are left
  // out: a few of their letters reach past their advance upright too, by the fonts' own design.
  const Case cases[] = {
      {"ＭＳ 明朝", {fsBold}},       {"ＭＳ 明朝", {}},
      {"ＭＳ 明朝", {fsItalic}},     {"ＭＳ 明朝", {fsBold, fsItalic}},
      {"ＭＳ ゴシック", {fsBold}},   {"ＭＳ ゴシック", {}},
      {"ＭＳ ゴシック", {fsItalic}}, {"ＭＳ ゴシック", {fsBold, fsItalic}},
  };
  const std::set<char16_t> characters = ProverbCharacters();
  ASSERT_GT(characters.size(), 300u);
  TZQTexture *texture = Form->MusicTitleTex.get();
  for (TPVTextWriter *writer : {Form->CharWriter.get(), Form->AnswerWriter.get()}) {
    for (const Case &c : cases) {
      writer->GetFont()->SetName(win32::Utf8ToCp932(c.face));
      writer->GetFont()->SetStyle(c.style);
      std::u16string cut;
      for (char16_t character : characters) {
        const AnsiString text = WideToAnsi(WideString(1, character));
        Form->RenderTextToTexture(texture, nullptr, text, writer);
        TPVFontCacheData glyph;
        writer->GetCache()->GetGlyph(GlyphCode(text), *writer->GetFont(), glyph);
        RECT ink;
        if (InkBox(glyph, ink) &&
            (ink.left < 0 || ink.top < 0 || ink.right > static_cast<LONG>(texture->Width) ||
             ink.bottom > static_cast<LONG>(texture->Height)))
          cut += character;
      }
      EXPECT_TRUE(cut.empty()) << c.face << " style " << int(c.style.ToByte()) << ", height "
                               << writer->GetFont()->Height() << ": "
                               << win32::Cp932ToUtf8(WideToAnsi(cut));
    }
  }
}

// The answer writer's widths add up glyph by glyph, so the split that measures one character at
// a time gives the lines of the one that measured whole texts, in every face and style.
TEST_F(ProverbText, TheAnswersSplitIntoTheLinesOfTheWholeTextMeasure) {
  CreateSaver();
  TPVTextWriter *writer = Form->AnswerWriter.get();
  const TTextWidth width = [writer](const AnsiString &text) { return writer->TextWidth(text); };
  const std::u16string mixed = u"Boys, be ambitious! 少年よ大志を抱け ｼｮｳﾈﾝﾖ";
  std::vector<std::u16string> answers(Form->BuiltInWritten.begin() + 1, Form->BuiltInWritten.end());
  answers.push_back(mixed + mixed + mixed);
  for (const char *face : {"ＭＳ 明朝", "ＭＳ Ｐゴシック", "DejaVu Sans"}) {
    for (const TFontStyles style : {TFontStyles{fsBold}, TFontStyles{fsItalic}}) {
      writer->GetFont()->SetName(win32::Utf8ToCp932(face));
      writer->GetFont()->SetStyle(style);
      const std::int32_t screenLimit =
          Form->ScreenW - writer->TextWidth(win32::Utf8ToCp932("ああ"));
      for (const std::int32_t limit : {screenLimit, 200, 333}) {
        for (const std::u16string &answer : answers) {
          SCOPED_TRACE(std::string(face) + " within " + std::to_string(limit) + ": " +
                       win32::Utf16ToUtf8(answer));
          ASSERT_EQ(SplitAnswer(answer, limit, width),
                    SplitAnswerMeasuringWholeTexts(answer, limit, width));
        }
      }
    }
  }
}

} // namespace
} // namespace saver_test
