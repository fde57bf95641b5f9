// The answer's split as it was first written: the whole answer measured as one text, then the
// buffer measured again after each unit it takes. SplitAnswer must give its lines, measuring
// far less; the tests and the split's fuzz target compare the two.
#pragma once

#include "saver/proverb_turns.h"

namespace saver_test {

inline std::array<WideString, AnswerLineCount>
SplitAnswerMeasuringWholeTexts(const WideString &answer, std::int32_t limit,
                               const TTextWidth &textWidth) {
  std::array<WideString, AnswerLineCount> lines;
  if (textWidth(WideToAnsi(answer)) <= limit) {
    lines[0] = answer;
    return lines;
  }
  std::size_t next = 0;
  WideString buffer;
  for (std::size_t unit = 0; unit < answer.size(); ++unit) {
    buffer += answer[unit];
    if (textWidth(WideToAnsi(buffer)) < limit)
      continue;
    if (next == AnswerLineCount - 1 && unit + 1 < answer.size()) {
      buffer.back() = u'\u2026';
      lines[next] = buffer;
      return lines;
    }
    lines[next++] = buffer;
    buffer.clear();
  }
  if (!buffer.empty())
    lines[next] = buffer;
  return lines;
}

} // namespace saver_test
