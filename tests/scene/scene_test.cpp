/*
 * Checks TPVScene on the fixture's 800 x 600 form. It covers the blend-mode table the scene starts
 * with, its viewport, screen matrix and projection, the queue each sprite lands in, and the device
 * calls of an empty render. It also covers the restoring of device state and registration in the
 * device's resource list. A second fixture turns off the adapter's blend-operation capability
 * before the device is made, then checks that the scene never sets D3DRS_BLENDOP.
 */
#include "tests/scene/scene_fixture.h"

#include <cmath>

namespace {

class SceneTest : public SceneFixture {};

TEST_F(SceneTest, NewSceneHasTheSixBuiltInBlendModes) {
  struct Row {
    bool Sorted, AlphaTest;
    D3DCMPFUNC AlphaFunc;
    bool AlphaBlend;
    D3DBLEND Src, Dest;
  };
  // Row i describes mode i. Modes 1 to 4 are sorted and blended, 0 and 5 are unsorted, and only
  // mode 5 alpha-tests with GREATER.
  const Row expected[] = {
      {false, false, D3DCMP_ALWAYS, false, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
      {true, false, D3DCMP_ALWAYS, true, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
      {true, false, D3DCMP_ALWAYS, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
      {true, false, D3DCMP_ALWAYS, true, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
      {true, false, D3DCMP_ALWAYS, true, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
      {false, true, D3DCMP_GREATER, false, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
  };
  ASSERT_EQ(Scene->BlendModes.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    const TPVBlendMode &mode = Scene->BlendModes[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(mode.Sorted, expected[i].Sorted);
    EXPECT_EQ(mode.AlphaTest, expected[i].AlphaTest);
    EXPECT_EQ(mode.AlphaFunc, expected[i].AlphaFunc);
    EXPECT_EQ(mode.AlphaBlend, expected[i].AlphaBlend);
    EXPECT_EQ(mode.SrcBlend, expected[i].Src);
    EXPECT_EQ(mode.DestBlend, expected[i].Dest);
    EXPECT_EQ(mode.BlendOp, D3DBLENDOP_ADD);
  }
  // AddBlendMode appends even a copy of an existing mode, returning the new index: 6, then 7.
  EXPECT_EQ(Scene->AddBlendMode(Scene->BlendModes[2]), 6);
  EXPECT_EQ(Scene->AddBlendMode(Scene->BlendModes[1]), 7);
}

TEST_F(SceneTest, CreationOnAn800By600FormSetsViewportScreenMatrixAndProjection) {
  const D3DVIEWPORT9 &viewport = Scene->Viewport;
  EXPECT_EQ(viewport.X, 0u);
  EXPECT_EQ(viewport.Y, 0u);
  EXPECT_EQ(viewport.Width, 800u);
  EXPECT_EQ(viewport.Height, 600u);
  EXPECT_EQ(viewport.MinZ, 0.0f);
  EXPECT_EQ(viewport.MaxZ, 1.0f);

  D3DMATRIX screen = MatrixIdentity();
  // The screen matrix maps x from -1..1 to 0..800 and flips y from 1..-1 to 0..600. For example, x
  // = 0.5 gives 400 * 0.5 + 400 = 600.
  screen.m[0][0] = 400, screen.m[1][1] = -300, screen.m[3][0] = 400, screen.m[3][1] = 300;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(Scene->ScreenMatrix.m[r][c], screen.m[r][c]) << r + 1 << "," << c + 1;

  const D3DMATRIX &p = Scene->Projection;
  // With a field of view of pi/2 the y scale is 1 / tan(pi/4) = 1, and the x scale is that times
  // the aspect 600/800 = 0.75. The depth terms are far / (far - near) and -near * far / (far -
  // near), which is about -0.01.
  EXPECT_NEAR(p.m[0][0], 0.75f, 1e-6f);
  EXPECT_NEAR(p.m[1][1], 1.0f, 1e-6f);
  EXPECT_NEAR(p.m[2][2], 10000.0f / (10000.0f - 0.01f), 1e-7f);
  // m[2][3] = 1 copies view-space z into w for the perspective divide.
  EXPECT_EQ(p.m[2][3], 1.0f);
  EXPECT_NEAR(p.m[3][2], -0.01f, 1e-7f);
  EXPECT_EQ(p.m[3][3], 0.0f);
  EXPECT_EQ(p.m[0][1], 0.0f);
  EXPECT_EQ(p.m[3][0], 0.0f);
  EXPECT_FLOAT_EQ(Scene->FieldOfView, 1.5707964f);
  EXPECT_FLOAT_EQ(Scene->Aspect, 0.75f);
  // 0.9273 is atan(1 / 0.75), half the horizontal view angle.
  EXPECT_NEAR(Scene->HalfAngleX, 0.9273f, 1e-4f);
  EXPECT_EQ(Scene->NearZ, 0.01f);
  EXPECT_EQ(Scene->FarZ, 10000.0f);

  // Both went to the device as well.
  D3DVIEWPORT9 deviceViewport{};
  // The viewport and projection were also sent to the device, not only kept in the scene.
  Vexel->Device->GetViewport(&deviceViewport);
  EXPECT_EQ(deviceViewport.Width, 800u);
  EXPECT_EQ(deviceViewport.Height, 600u);
  D3DMATRIX deviceProjection{};
  Vexel->Device->GetTransform(D3DTS_PROJECTION, &deviceProjection);
  EXPECT_EQ(deviceProjection.m[0][0], p.m[0][0]);
  EXPECT_EQ(deviceProjection.m[3][2], p.m[3][2]);
  EXPECT_TRUE(Scene->BlendOpCaps);
  EXPECT_TRUE(Scene->SortTransparent);
  EXPECT_EQ(Scene->Camera, nullptr);
}

TEST_F(SceneTest, SpritesGoToTheQueueOfTheirBlendMode) {
  const auto corners = Corners();
  // Modes 1 to 4 go to the sorted queue and the others to the opaque queue. With the overlay flag
  // set, any mode goes to the overlay queue at depth 0 and keeps its linear-filter flag.
  for (int mode = 0; mode < 6; ++mode) {
    SCOPED_TRACE(mode);
    const bool sorted = mode >= 1 && mode <= 4;
    Scene->AddSprite(Vec2(3, 4), corners, nullptr, mode, false, false, 5);
    TPVRenderingQueue &expected = sorted ? *Scene->SortedQueue : *Scene->OpaqueQueue;
    TPVRenderingQueue &other = sorted ? *Scene->OpaqueQueue : *Scene->SortedQueue;
    ASSERT_EQ(expected.SpriteCount, 1);
    EXPECT_EQ(other.SpriteCount, 0);
    EXPECT_EQ(expected.Sprites[0].Z, 5);
    EXPECT_EQ(expected.Sprites[0].BlendMode, mode);
    // Resetting the count directly empties the queue for the next mode without a flush.
    expected.SpriteCount = 0;

    Scene->AddSprite(Vec2(3, 4), corners, nullptr, mode, true, true, 5);
    ASSERT_EQ(Scene->OverlayQueue->SpriteCount, 1);
    const TPVSpriteItem &overlay = Scene->OverlayQueue->Sprites[0];
    EXPECT_EQ(overlay.Z, 0) << "an overlay sprite is drawn at depth 0";
    EXPECT_EQ(overlay.X, 3);
    EXPECT_EQ(overlay.Y, 4);
    EXPECT_TRUE(overlay.LinearFilter);
    Scene->OverlayQueue->SpriteCount = 0;
  }
}

TEST_F(SceneTest, SpriteWithABlendModeOutsideTheTableIsNotQueued) {
  // -1, 6 and 1 << 30 all lie outside the six-entry table and are rejected whether or not the
  // sprite is an overlay.
  for (std::int32_t mode : {-1, 6, 1 << 30}) {
    for (bool overlay : {false, true}) {
      Scene->AddSprite(Vec2(0, 0), Corners(), nullptr, mode, false, overlay, 0);
      EXPECT_EQ(Scene->OverlayQueue->SpriteCount + Scene->OpaqueQueue->SpriteCount +
                    Scene->SortedQueue->SpriteCount,
                0)
          << mode;
    }
  }
}

TEST_F(SceneTest, EmptyRenderSetsViewOpeningBlocksDepthStatesAndUnbinds) {
  d3d9::StartTrace();
  Scene->Render(nullptr);
  const auto trace = d3d9::TakeTrace();
  // An empty render sets the view, then flushes three queues. The first is unsorted, and the
  // second is the sorted one with its two transform reads. Depth testing and writing go off (ZFUNC
  // 8, always) around the third, and afterwards depth is back on with ZFUNC 4 (less-equal) and the
  // texture is unbound.
  ExpectTrace(Joined({{"SetTransform(D3DTS_VIEW*"},
                      OpeningBlock(),
                      OpeningBlock(),
                      {ReadTransform("D3DTS_PROJECTION"), ReadTransform("D3DTS_VIEW")},
                      {RenderState("D3DRS_ZENABLE", 0), RenderState("D3DRS_ZWRITEENABLE", 0),
                       RenderState("D3DRS_ZFUNC", 8)},
                      OpeningBlock(),
                      {RenderState("D3DRS_ZENABLE", 1), RenderState("D3DRS_ZWRITEENABLE", 1),
                       RenderState("D3DRS_ZFUNC", 4), NoTextureBound()}}),
              trace);
}

TEST_F(SceneTest, RestoringDeviceStateSetsViewportAndProjectionAgain) {
  D3DVIEWPORT9 other{};
  other.Width = 10;
  other.Height = 10;
  other.MaxZ = 1;
  // A different 10 x 10 viewport on the device makes the restore's effect visible.
  Vexel->Device->SetViewport(&other);
  d3d9::StartTrace();
  Scene->RestoreDeviceState();
  // The restore sets the viewport and projection again, then re-reads the device caps.
  ExpectTrace({"SetViewport(*", "SetTransform(D3DTS_PROJECTION*", "GetDeviceCaps(*"},
              d3d9::TakeTrace());
  D3DVIEWPORT9 restored{};
  Vexel->Device->GetViewport(&restored);
  EXPECT_EQ(restored.Width, 800u);
}

TEST_F(SceneTest, RegistersWithTheDeviceUntilFreed) {
  ASSERT_FALSE(Vexel->Resources.empty());
  // The scene registers itself as the last resource, under its own ID, and resetting it removes
  // exactly that one entry.
  EXPECT_EQ(Vexel->Resources.back()->Obj, Scene.get());
  EXPECT_EQ(Vexel->Resources.back()->ID, Scene->ID);
  const std::size_t registered = Vexel->Resources.size();
  Scene.reset();
  EXPECT_EQ(Vexel->Resources.size(), registered - 1);
}

class SceneWithoutBlendOpTest : public SceneFixture {
  // The hook runs before the device is made, so the scene sees the capability as missing from its
  // creation on.
  void ConfigureAdapter(d3d9::AdapterSettings &settings) override { settings.blendOpCap = false; }
};

TEST_F(SceneWithoutBlendOpTest, NeverSetsTheBlendOperation) {
  EXPECT_FALSE(Scene->BlendOpCaps);
  // All six modes are queued as overlays, so every mode's states go through the render.
  for (int mode = 0; mode < 6; ++mode)
    Scene->AddSprite(Vec2(0, 0), Corners(), nullptr, mode, false, true, 0);
  d3d9::StartTrace();
  Scene->Render(nullptr);
  for (const std::string &line : d3d9::TakeTrace())
    EXPECT_EQ(line.find("D3DRS_BLENDOP"), std::string::npos) << line;
}

} // namespace
