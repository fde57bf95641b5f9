// Draws a 20-character answer line in the saver's answer font (bold ＭＳ 明朝 at 36 points) into
// a texture sized to it: with every glyph already cached, and with the cache emptied before each
// drawing so that all 20 glyphs are rendered from the font again.
#include "device/texture.h"
#include "device/zq_vexel.h"
#include "platform/vcl/forms.h"
#include "scene/text_writer.h"
#include "tests/support/vexel_form.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

class AnswerLine {
public:
  AnswerLine() {
    const support::VexelForm made = support::MakeVexelForm(800, 600);
    Form = made.form;
    Vexel = made.vexel;
    Writer = std::make_unique<TPVTextWriter>(Vexel, D3DFMT_A8R8G8B8, 16);
    TFont *Font = Writer->GetFont();
    Font->SetName(win32::Utf8ToCp932("ＭＳ 明朝"));
    Font->SetCharset(SHIFTJIS_CHARSET);
    Font->SetStyle({fsBold});
    Font->SetSize(36);
    Text = win32::Utf8ToCp932("急がば回れ、二兎を追う者は一兎をも得ず。");
    Texture = std::make_unique<TZQTexture>(Vexel, AlphaTextureFormats, 0, D3DPOOL_MANAGED, 0, "");
    Texture->SetSize(Writer->TextWidth(Text), Writer->TextHeight(Text));
  }
  ~AnswerLine() {
    Texture.reset();
    Writer.reset();
    Form->Free();
  }
  AnswerLine(const AnswerLine &) = delete;
  AnswerLine &operator=(const AnswerLine &) = delete;

  void Draw() { Writer->DrawText(0, 0, Text, Texture.get()); }
  void EmptyCache() { Writer->GetCache()->SetCapacity(16); }

private:
  TForm *Form = nullptr;
  TZQVexel *Vexel = nullptr; // owned by the form
  std::unique_ptr<TPVTextWriter> Writer;
  std::unique_ptr<TZQTexture> Texture;
  AnsiString Text;
};

AnswerLine *Line = nullptr;

void BM_AnswerLineWarmCache(benchmark::State &State) {
  Line->Draw();
  for (auto _ : State)
    Line->Draw();
}

void BM_AnswerLineColdCache(benchmark::State &State) {
  for (auto _ : State) {
    State.PauseTiming();
    Line->EmptyCache();
    State.ResumeTiming();
    Line->Draw();
  }
}

BENCHMARK(BM_AnswerLineWarmCache)->Unit(benchmark::kMicrosecond)->Repetitions(10);
BENCHMARK(BM_AnswerLineColdCache)->Unit(benchmark::kMicrosecond)->Repetitions(10);

} // namespace

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  vcl::ApplicationScope Application(argc, argv);
  AnswerLine Answer;
  Line = &Answer;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
