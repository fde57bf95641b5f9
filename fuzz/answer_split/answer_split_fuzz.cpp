// Splits any answer into its lines at any limit, with glyph advances the input chooses (zero
// among them): the lines must be those of the split that measures whole texts, and with a limit
// above zero no more may be measured than the lines show.
//
// Input: two bytes of limit (signed, little-endian), eight advances, then the answer's UTF-16
// units (little-endian), lone surrogates and all.
#include "saver/proverb_turns.h"

#include "tests/saver/answer_split_reference.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::size_t LimitBytes = 2;
constexpr std::size_t AdvanceCount = 8;

// The text extent's rule: the sum of each character's advance, a double-byte character read as
// one code.
std::int32_t SumOfAdvances(const AnsiString &text,
                           const std::array<std::int32_t, AdvanceCount> &advances) {
  std::int32_t width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t code = static_cast<unsigned char>(text[i]);
    if (IsDBCSLeadByte(static_cast<unsigned char>(code)) && i + 1 < text.size())
      code = code << 8 | static_cast<unsigned char>(text[++i]);
    width += advances[code % AdvanceCount];
  }
  return width;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < LimitBytes + AdvanceCount)
    return 0;
  const auto limit = static_cast<std::int16_t>(data[0] | data[1] << 8);
  std::array<std::int32_t, AdvanceCount> advances;
  for (std::size_t k = 0; k < AdvanceCount; ++k)
    advances[k] = data[LimitBytes + k] % 64;
  WideString answer;
  for (std::size_t i = LimitBytes + AdvanceCount; i + 1 < size; i += 2)
    answer += static_cast<char16_t>(data[i] | data[i + 1] << 8);

  std::size_t measuredBytes = 0;
  const TTextWidth counting = [&](const AnsiString &text) {
    measuredBytes += text.size();
    return SumOfAdvances(text, advances);
  };
  const TTextWidth width = [&](const AnsiString &text) { return SumOfAdvances(text, advances); };
  const auto lines = SplitAnswer(answer, limit, counting);
  if (lines != saver_test::SplitAnswerMeasuringWholeTexts(answer, limit, width))
    std::abort();
  // A line end may cut a surrogate pair, whose halves are then measured as two "?": one byte
  // more for each line end.
  std::size_t shownBytes = AnswerLineCount;
  for (const WideString &line : lines)
    shownBytes += WideToAnsi(line).size();
  if (limit > 0 && measuredBytes > shownBytes)
    std::abort();
  return 0;
}
