/*
 * Draws one frame of the saver by queuing textured sprites on Scene: a dimmed background, the
 * music title while music plays, three quads per firefly, and the answer lines once shown.
 * DrawScene also drives the turn. It advances blinking and motion before drawing, starts the
 * gathering when its delay has passed, lands the firefly in flight, and starts the next proverb
 * when the answer's display time ends. Every sprite goes through DrawTextureScaled.
 */
#include "saver/saver_form.h"

#include "platform/win32/winmm.h"
#include "saver/firefly_motion.h"

namespace {

constexpr std::int32_t AlphaBlendMode = 2;
constexpr std::int32_t MusicTitleInset = 5;
constexpr std::int32_t AnswerLineGap = 5;

// Texture sizes are unsigned. The screen arithmetic below is signed, so a texture taller than the
// screen gives a negative Y rather than a wrapped huge one.
std::int32_t Signed(UINT size) { return static_cast<std::int32_t>(size); }

} // namespace

void TSayloomLumivaneSaverForm::DrawTexture(TZQTexture *Tex, std::int32_t X, std::int32_t Y,
                                            D3DCOLOR Color) {
  DrawTextureScaled(Tex, X, Y, Signed(Tex->Width), Signed(Tex->Height), Color);
}

void TSayloomLumivaneSaverForm::DrawTextureScaled(TZQTexture *Tex, std::int32_t X, std::int32_t Y,
                                                  std::int32_t W, std::int32_t H, D3DCOLOR Color) {
  const float w = static_cast<float>(W);
  const float h = static_cast<float>(H);
  // Corners run top-left, top-right, bottom-left, bottom-right from the sprite's position, with
  // texture coordinates from 0 up to the texture's U and V.
  const std::array<TPVVertex, 4> corners = {
      PVVertex(0, 0, Color, 0, 0), PVVertex(w, 0, Color, Tex->U, 0),
      PVVertex(0, h, Color, 0, Tex->V), PVVertex(w, h, Color, Tex->U, Tex->V)};
  Scene->AddSprite(Vec2(static_cast<float>(X), static_cast<float>(Y)), corners, Tex, AlphaBlendMode,
                   false, true, 0);
}

void TSayloomLumivaneSaverForm::DrawScene() {
  Scene->Clear(D3DCLEAR_TARGET, ARGB(255, 0, 0, 0), 1.0f, 0);
  // Input handlers run here, in the middle of the frame; closing only asks the application to
  // end, so the rest of the frame still runs on live objects.
  Application->ProcessMessages();
  // Alpha 102 of 255 lets the background show at 40 % over the black clear.
  DrawTextureScaled(BackgroundTex.get(), 0, 0, ScreenW, ScreenH, ARGB(102, 255, 255, 255));
  if (MusicOn)
    DrawTexture(MusicTitleTex.get(), MusicTitleInset,
                ScreenH - Signed(MusicTitleTex->Height) - MusicTitleInset, ARGB(187, 255, 255, 0));
  const TFireflyImages images = FireflyImages();
  // Blinking and motion run before the loop, so each firefly is drawn at this frame's position.
  BlinkFireflies(*this);
  MoveFireflies(*this, images);
  for (std::int32_t i = 0; i < CharCount; ++i) {
    if (Pulse[i] != 0)
      PulseFirefly(*this, i, images, CharSize(i));
    DrawFirefly(i);
  }
  // From here on, GatheringFireflyLanded is polled each frame for the one firefly in flight, and
  // FireflyArrived lands it and sends the next.
  StartGatheringIfDue(*this, timeGetTime());
  if (Gathering && GatheringFireflyLanded(*this))
    FireflyArrived();
  if (AnswerShown) {
    DrawAnswer();
    if (AnswerTimeOver(*this, timeGetTime())) {
      AnswerShown = false;
      StartNextProverb();
    }
  }
}

void TSayloomLumivaneSaverForm::DrawFirefly(std::int32_t i) {
  const std::array<TQuadPlace, 3> quads = FireflyQuads(*this, i, FireflyImages(), CharSize(i));
  const std::array<TZQTexture *, 3> textures = {BodyTex.get(), GlowTex.get(), CharTex[i].get()};
  for (std::size_t quad = 0; quad < quads.size(); ++quad) {
    const TQuadPlace &place = quads[quad];
    // A landed firefly is drawn at each texture's own size. A pulsing one is stretched to its
    // current sizes.
    if (Pulse[i] == 0)
      DrawTexture(textures[quad], place.X, place.Y, place.Color);
    else
      DrawTextureScaled(textures[quad], place.X, place.Y, place.W, place.H, place.Color);
  }
}

void TSayloomLumivaneSaverForm::DrawAnswer() {
  std::int32_t total = 0;
  for (std::int32_t k = 0; k < AnswerLineCount; ++k)
    total += (AnswerLines[k].empty() ? 0 : Signed(AnswerBoxTex[k]->Height)) + AnswerLineGap;
  const std::int32_t top = (ScreenH - total) / 2;
  for (std::int32_t k = 0; k < AnswerLineCount; ++k) {
    if (AnswerLines[k].empty())
      continue;
    TZQTexture *box = AnswerBoxTex[k].get();
    TZQTexture *text = AnswerTextTex[k].get();
    // Row k steps by the first line's height plus the gap. RenderTextToTexture gives a line's box
    // and text the same size, so the two overlap exactly, each centred horizontally.
    DrawTexture(box, (ScreenW - Signed(box->Width)) / 2,
                top + k * (Signed(AnswerBoxTex[0]->Height) + AnswerLineGap),
                ARGB(187, 255, 255, 255));
    DrawTexture(text, (ScreenW - Signed(text->Width)) / 2,
                top + k * (Signed(AnswerTextTex[0]->Height) + AnswerLineGap), ARGB(187, 0, 255, 0));
  }
}

TFireflyImages TSayloomLumivaneSaverForm::FireflyImages() const {
  return {Signed(BodyTex->Width), Signed(BodyTex->Height), Signed(GlowTex->Width),
          Signed(GlowTex->Height)};
}

// Size of firefly i's character texture, as StartNextProverb last rendered it.
SIZE TSayloomLumivaneSaverForm::CharSize(std::int32_t i) const {
  return {Signed(CharTex[i]->Width), Signed(CharTex[i]->Height)};
}
