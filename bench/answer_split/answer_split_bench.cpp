// Splits written forms of 1 thousand, 64 thousand and 1 million kanji on one line into answer
// lines, as the saver does when the answer is shown (bold ＭＳ 明朝 at 36 points, an 800-pixel
// screen), and the same with the old rule, which measured the whole written form first: the
// split's cost must stay that of its three lines whatever the length, the old rule's grew with it.
#include "platform/vcl/forms.h"
#include "saver/proverb_turns.h"
#include "scene/text_writer.h"
#include "tests/saver/answer_split_reference.h"
#include "tests/support/vexel_form.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

class AnswerFont {
public:
  AnswerFont() {
    const support::VexelForm made = support::MakeVexelForm(800, 600);
    Form = made.form;
    Writer = std::make_unique<TPVTextWriter>(made.vexel, D3DFMT_A8R8G8B8, 16);
    TFont *Font = Writer->GetFont();
    Font->SetName(win32::Utf8ToCp932("ＭＳ 明朝"));
    Font->SetCharset(SHIFTJIS_CHARSET);
    Font->SetStyle({fsBold});
    Font->SetSize(36);
    Limit = 800 - Writer->TextWidth(win32::Utf8ToCp932("ああ"));
    Width = [this](const AnsiString &text) { return Writer->TextWidth(text); };
  }
  ~AnswerFont() {
    Writer.reset();
    Form->Free();
  }
  AnswerFont(const AnswerFont &) = delete;
  AnswerFont &operator=(const AnswerFont &) = delete;

  std::int32_t Limit = 0;
  TTextWidth Width;

private:
  TForm *Form = nullptr;
  std::unique_ptr<TPVTextWriter> Writer;
};

AnswerFont *Font = nullptr;

WideString WrittenForm(benchmark::State &State) {
  return WideString(static_cast<std::size_t>(State.range(0)), u'猿');
}

void BM_Split(benchmark::State &State) {
  const WideString answer = WrittenForm(State);
  for (auto _ : State)
    benchmark::DoNotOptimize(SplitAnswer(answer, Font->Limit, Font->Width));
}

void BM_SplitMeasuringTheWholeFirst(benchmark::State &State) {
  const WideString answer = WrittenForm(State);
  for (auto _ : State)
    benchmark::DoNotOptimize(
        saver_test::SplitAnswerMeasuringWholeTexts(answer, Font->Limit, Font->Width));
}

BENCHMARK(BM_Split)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitMeasuringTheWholeFirst)
    ->Arg(1 << 10)
    ->Arg(1 << 16)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  vcl::ApplicationScope Application(argc, argv);
  AnswerFont Answer;
  Font = &Answer;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
