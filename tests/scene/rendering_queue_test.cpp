/*
 * Drives the scene's own rendering queues and checks, through the fixture's trace and line
 * builders, the device calls each flush makes. Sprites enter through Scene->AddSprite, whose blend
 * mode and overlay flag pick the queue. A flush issues the fixed opening block, then reads and
 * sets the sampler filters, switches the blend states per mode, binds textures, draws, and finally
 * restores the filters it read. Other tests cover the queue's growing arrays, far-to-near sorting,
 * culling of sprites behind the viewer, and the pixels a sprite covers when the whole scene
 * renders.
 */
#include "tests/scene/scene_fixture.h"

#include <cmath>

namespace {

class RenderingQueueTest : public SceneFixture {
protected:
  // The flush takes the scene's own viewport, so traced flushes match the one done inside Render.
  D3DVIEWPORT9 Viewport() const { return Scene->Viewport; }

  // The scene's own flush of one queue, traced.
  std::vector<std::string> TracedFlush(TPVRenderingQueue &Queue, bool Sort) {
    // The trace starts just before the flush and is taken just after, so only the flush's own
    // calls are compared.
    d3d9::StartTrace();
    Queue.Flush(Sort, MatrixIdentity(), Viewport());
    return d3d9::TakeTrace();
  }

  void AddOverlaySprite(TZQTexture *Texture, float X = 10, float Y = 20) {
    // Blend mode 2, point filtering, overlay queue. The overlay queue stores depth 0 whatever the
    // last argument is.
    Scene->AddSprite(Vec2(X, Y), Corners(), Texture, 2, false, true, 0);
  }

  static std::vector<std::string> AlphaBlendStates() {
    // These are the states mode 2 needs: blending on, depth writes off, source alpha over inverse
    // source alpha, added.
    return {RenderState("D3DRS_ALPHABLENDENABLE", 1), RenderState("D3DRS_ZWRITEENABLE", 0),
            RenderState("D3DRS_SRCBLEND", D3DBLEND_SRCALPHA),
            RenderState("D3DRS_DESTBLEND", D3DBLEND_INVSRCALPHA),
            RenderState("D3DRS_BLENDOP", D3DBLENDOP_ADD)};
  }

  static std::vector<std::string> FilterRestore() {
    // The wildcard accepts any value, because the restore puts back whatever the flush read at its
    // start.
    return {"SetSamplerState(0, D3DSAMP_MAGFILTER, *", "SetSamplerState(0, D3DSAMP_MINFILTER, *"};
  }

  static std::vector<std::string> PointFilter() {
    // The filters are read once and then set to point, because the first sprite does not ask for
    // linear filtering.
    return {GetSampler("D3DSAMP_MAGFILTER"), GetSampler("D3DSAMP_MINFILTER"),
            SetSampler("D3DSAMP_MAGFILTER", D3DTEXF_POINT),
            SetSampler("D3DSAMP_MINFILTER", D3DTEXF_POINT)};
  }
};

TEST_F(RenderingQueueTest, FirstOverlaySpriteSetsEveryStateAndTheNextOnlyItsTexture) {
  TZQTexture *first = MakeTexture();
  TZQTexture *second = MakeTexture();
  const std::string bindFirst = BindLine(first), bindSecond = BindLine(second);
  AddOverlaySprite(first);
  AddOverlaySprite(second);
  // Specular and lighting are switched off once, with the first sprite of the mode. The second
  // sprite of the same mode only binds its texture, sets the format and draws.
  ExpectTrace(Joined({OpeningBlock(),
                      PointFilter(),
                      AlphaBlendStates(),
                      {bindFirst, RenderState("D3DRS_SPECULARENABLE", 0),
                       RenderState("D3DRS_LIGHTING", 0), SpriteFormat(), DrawQuad()},
                      {bindSecond, SpriteFormat(), DrawQuad()},
                      FilterRestore()}),
              TracedFlush(*Scene->OverlayQueue, false));
}

TEST_F(RenderingQueueTest, EmptyFlushIssuesOnlyTheOpeningBlock) {
  ExpectTrace(OpeningBlock(), TracedFlush(*Scene->OverlayQueue, false));
  // A sorted flush reads the projection and view again even when it has nothing to sort.
  ExpectTrace(
      Joined({OpeningBlock(), {ReadTransform("D3DTS_PROJECTION"), ReadTransform("D3DTS_VIEW")}}),
      TracedFlush(*Scene->SortedQueue, true));
}

TEST_F(RenderingQueueTest, FiltersAreReadOnceSetOnChangeAndRestoredAfterTheFlush) {
  // The device starts with point magnification and linear minification, so the restore at the end
  // can be told apart from the values the flush sets.
  Vexel->Device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  Vexel->Device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  const auto corners = Corners();
  // The filter pattern point, point, linear, linear, point produces a set only on each change:
  // point, then linear at the third sprite, then point at the fifth. The restore then writes point
  // and linear back.
  for (bool linear : {false, false, true, true, false})
    Scene->AddSprite(Vec2(0, 0), corners, nullptr, 0, linear, true, 0);
  const auto trace = TracedFlush(*Scene->OverlayQueue, false);

  std::vector<std::string> samplerCalls;
  for (const std::string &line : trace)
    if (line.find("SamplerState") != std::string::npos)
      samplerCalls.push_back(line);
  ExpectTrace({GetSampler("D3DSAMP_MAGFILTER"), GetSampler("D3DSAMP_MINFILTER"),
               SetSampler("D3DSAMP_MAGFILTER", D3DTEXF_POINT),
               SetSampler("D3DSAMP_MINFILTER", D3DTEXF_POINT),
               SetSampler("D3DSAMP_MAGFILTER", D3DTEXF_LINEAR),
               SetSampler("D3DSAMP_MINFILTER", D3DTEXF_LINEAR),
               SetSampler("D3DSAMP_MAGFILTER", D3DTEXF_POINT),
               SetSampler("D3DSAMP_MINFILTER", D3DTEXF_POINT),
               SetSampler("D3DSAMP_MAGFILTER", D3DTEXF_POINT),
               SetSampler("D3DSAMP_MINFILTER", D3DTEXF_LINEAR)},
              samplerCalls);
  DWORD mag = 0, min = 0;
  // Reading the device afterwards shows the restore took effect, not just that it was traced.
  Vexel->Device->GetSamplerState(0, D3DSAMP_MAGFILTER, &mag);
  Vexel->Device->GetSamplerState(0, D3DSAMP_MINFILTER, &min);
  EXPECT_EQ(mag, D3DTEXF_POINT);
  EXPECT_EQ(min, D3DTEXF_LINEAR);
}

TEST_F(RenderingQueueTest, SpriteBehindTheViewerSetsStatesUnsortedAndNothingSorted) {
  TZQTexture *texture = MakeTexture();
  const std::string bind = BindLine(texture);
  // At depth -1 or NaN the sprite is behind the viewer, or its depth is not a number.
  for (float z : {-1.0f, std::nanf("")}) {
    SCOPED_TRACE(z);
    Scene->AddSprite(Vec2(0, 0), Corners(), texture, 2, false, false, z);
    // An unsorted flush still sets the mode's states and binds the texture, but it neither sets
    // the format nor draws.
    ExpectTrace(
        Joined({OpeningBlock(),
                PointFilter(),
                AlphaBlendStates(),
                {bind, RenderState("D3DRS_SPECULARENABLE", 0), RenderState("D3DRS_LIGHTING", 0)},
                FilterRestore()}),
        TracedFlush(*Scene->SortedQueue, false));

    Scene->AddSprite(Vec2(0, 0), Corners(), texture, 2, false, false, z);
    // A sorted flush drops the sprite before any state change, leaving no visible sprites.
    ExpectTrace(
        Joined({OpeningBlock(), {ReadTransform("D3DTS_PROJECTION"), ReadTransform("D3DTS_VIEW")}}),
        TracedFlush(*Scene->SortedQueue, true));
    EXPECT_EQ(Scene->SortedQueue->VisibleSprites, 0);
  }
}

TEST_F(RenderingQueueTest, SortedFlushDrawsTheFarthestSpriteFirst) {
  TZQTexture *textures[] = {MakeTexture(), MakeTexture(), MakeTexture()};
  // Depths 3, 1 and 2 are drawn in the order 3, 2, 1, so the texture binds run 0, 2, 1.
  const float depths[] = {3, 1, 2};
  for (int i = 0; i < 3; ++i)
    Scene->AddSprite(Vec2(0, 0), Corners(), textures[i], 2, false, false, depths[i]);
  const auto trace = TracedFlush(*Scene->SortedQueue, true);
  std::vector<std::string> binds;
  for (const std::string &line : trace)
    if (line.starts_with("SetTexture(0, ") && line != NoTextureBound())
      binds.push_back(line);
  ExpectTrace({BindLine(textures[0]), BindLine(textures[2]), BindLine(textures[1])}, binds);
}

TEST_F(RenderingQueueTest, SpriteArrayDoublesWhenFullAndKeepsItsLength) {
  TPVRenderingQueue &queue = *Scene->OverlayQueue;
  // Thirty-three sprites overflow a full array, which doubles to 64. Order and Keys are sized at
  // twice the sprite capacity (128), and the 33rd sprite keeps its X of 32.
  for (int i = 0; i < 33; ++i)
    AddOverlaySprite(nullptr, static_cast<float>(i));
  EXPECT_EQ(queue.SpriteCapacity, 64);
  EXPECT_EQ(queue.Sprites.size(), 64u);
  EXPECT_EQ(queue.Order.size(), 128u);
  EXPECT_EQ(queue.Keys.size(), 128u);
  EXPECT_EQ(queue.Sprites[32].X, 32);
  // A flush empties the queue but keeps the grown capacity.
  queue.Flush(false, MatrixIdentity(), Viewport());
  EXPECT_EQ(queue.SpriteCount, 0);
  EXPECT_EQ(queue.SpriteCapacity, 64);
}

TEST_F(RenderingQueueTest, CapacitiesGrowFromZeroAndShrinkingDropsItems) {
  TPVRenderingQueue &queue = *Scene->OverlayQueue;
  // Starting from a capacity of 0, two adds end with a capacity of 2, so growth does not stall at
  // zero.
  queue.SetSpriteCapacity(0);
  AddOverlaySprite(nullptr, 1);
  AddOverlaySprite(nullptr, 2);
  EXPECT_EQ(queue.SpriteCount, 2);
  EXPECT_EQ(queue.SpriteCapacity, 2);
  // Shrinking to 1 drops the second sprite, and the next add lands at index 1.
  queue.SetSpriteCapacity(1);
  EXPECT_EQ(queue.SpriteCount, 1);
  AddOverlaySprite(nullptr, 3);
  EXPECT_EQ(queue.SpriteCount, 2);
  EXPECT_EQ(queue.Sprites[1].X, 3);
  EXPECT_EQ(queue.Order.size(), 32u + 32u + 2u);

  // The object array likewise grows from 0 on its first add.
  queue.SetObjectCapacity(0);
  TPVFrame frame;
  queue.AddObject(&frame);
  EXPECT_EQ(queue.ObjectCount, 1);
  EXPECT_EQ(queue.Objects[0], &frame);
}

TEST_F(RenderingQueueTest, SpriteWithFewerThanFourCornersIsNotQueued) {
  const auto corners = Corners();
  // A sprite needs four corners for its strip, so three are rejected and nothing is queued.
  Scene->AddSprite(Vec2(0, 0), std::span(corners).first(3), nullptr, 0, false, true, 0);
  EXPECT_EQ(Scene->OverlayQueue->SpriteCount, 0);
}

TEST_F(RenderingQueueTest, AlphaTestedModeIsSwitchedOffForTheNextModeAndAtTheEnd) {
  const auto corners = Corners();
  // Modes 5, 2, 5: alpha testing with GREATER is switched on for mode 5 and off when mode 2
  // follows. It is switched on again, then off at the end of the flush, which leaves the device
  // with alpha testing off.
  Scene->AddSprite(Vec2(0, 0), corners, nullptr, 5, false, true, 0);
  Scene->AddSprite(Vec2(0, 0), corners, nullptr, 2, false, true, 0);
  Scene->AddSprite(Vec2(0, 0), corners, nullptr, 5, false, true, 0);
  std::vector<std::string> alphaTest;
  for (const std::string &line : TracedFlush(*Scene->OverlayQueue, false))
    if (line.find("D3DRS_ALPHATESTENABLE") != std::string::npos ||
        line.find("D3DRS_ALPHAFUNC") != std::string::npos)
      alphaTest.push_back(line);
  ExpectTrace(
      {RenderState("D3DRS_ALPHATESTENABLE", 1), RenderState("D3DRS_ALPHAFUNC", D3DCMP_GREATER),
       RenderState("D3DRS_ALPHATESTENABLE", 0), RenderState("D3DRS_ALPHATESTENABLE", 1),
       RenderState("D3DRS_ALPHAFUNC", D3DCMP_GREATER), RenderState("D3DRS_ALPHATESTENABLE", 0)},
      alphaTest);
  DWORD enabled = 1;
  Vexel->Device->GetRenderState(D3DRS_ALPHATESTENABLE, &enabled);
  EXPECT_EQ(enabled, 0u);
}

TEST_F(RenderingQueueTest, SpriteCoversTheCornersOffsetFromItsPositionWithoutHalfPixelShift) {
  ClearToBlack();
  // A 30 x 5 sprite at (10, 20) lights x 10 to 39 and y 20 to 24, which is 30 * 5 = 150 pixels. No
  // half-pixel shift moves or widens it.
  Scene->AddSprite(Vec2(10, 20), Corners(30, 5), nullptr, 0, false, true, 0);
  Vexel->Device->BeginScene();
  Scene->Render(nullptr);
  Vexel->Device->EndScene();
  const LitArea lit = LitPixels();
  EXPECT_EQ(lit.Left, 10);
  EXPECT_EQ(lit.Top, 20);
  EXPECT_EQ(lit.Right, 40);
  EXPECT_EQ(lit.Bottom, 25);
  EXPECT_EQ(lit.Count, 150);
}

} // namespace
