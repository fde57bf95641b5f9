/*
 * Tests frame matrices, scene collection and the render queues on a scene fixture, checking the
 * device calls recorded by the d3d9 trace and the lit area of a cleared target. Frames are stack
 * objects linked with AttachFrame. CollectFrame puts drawable frames into the opaque or the sorted
 * queue, Render draws and empties the queues, and Flush draws a queue's objects, billboards and
 * sprites in depth-key order. Tests that fill a queue by hand and never flush it reset its counts
 * before their frames go out of scope.
 */
#include "scene/frame.h"

#include "tests/scene/scene_fixture.h"

#include <cmath>

namespace {

D3DMATRIX Translation(float x, float y, float z) {
  D3DMATRIX result = MatrixIdentity();
  result.m[3][0] = x, result.m[3][1] = y, result.m[3][2] = z;
  return result;
}

class FrameTest : public SceneFixture {
protected:
  // A frame drawn by a callback, placed in front of the viewer and always queued.
  static void MakeDrawable(TPVFrame &frame, int &draws) {
    // The callback holds draws by reference, so the counter must outlive every render of the
    // frame. Depth 1 puts the frame in front of the viewer.
    frame.OnDraw = [&draws](TPVFrame *, TPVScene *, TZQVexel *) { ++draws; };
    frame.OnDepth = [](TPVFrame *, TPVScene *, TZQVexel *, float &depth) { depth = 1; };
  }

  std::int32_t QueuedObjects() const {
    return Scene->OpaqueQueue->ObjectCount + Scene->SortedQueue->ObjectCount;
  }
};

// The leaf's matrix takes x 1 from itself and y 10 from middle, but not root's x 100. IgnoreLocal
// on middle removes its y, and the view matrix inverts the leaf's translation to −1.
TEST_F(FrameTest, FrameMatrixComposesAncestorsButNeverTheRoot) {
  TPVFrame root, middle, leaf;
  root.Local = Translation(100, 0, 0);
  middle.Local = Translation(0, 10, 0);
  leaf.Local = Translation(1, 0, 0);
  AttachFrame(&middle, &root);
  AttachFrame(&leaf, &middle);
  ASSERT_EQ(leaf.Ancestors.size(), 2u);
  EXPECT_EQ(leaf.Parent, &middle);

  D3DMATRIX m = GetFrameMatrix(&leaf);
  EXPECT_EQ(m.m[3][0], 1);
  EXPECT_EQ(m.m[3][1], 10);
  middle.IgnoreLocal = true;
  m = GetFrameMatrix(&leaf);
  EXPECT_EQ(m.m[3][1], 0);

  const D3DMATRIX view = GetViewMatrix(&leaf);
  EXPECT_EQ(view.m[3][0], -1);
}

// Root is already valid with a world x of 100, so only middle and leaf are composed: 100 + 1 = 101
// and y 10. The offset's z of 5 appears in Final only, not in World.
TEST_F(FrameTest, EnsureFrameMatricesBringsTheChainUpToDate) {
  TPVFrame root, middle, leaf;
  root.World = Translation(100, 0, 0);
  root.Valid = true;
  middle.Local = Translation(0, 10, 0);
  leaf.Local = Translation(1, 0, 0);
  leaf.HasOffset = true;
  leaf.Offset = Translation(0, 0, 5);
  AttachFrame(&middle, &root);
  AttachFrame(&leaf, &middle);
  EnsureFrameMatrices(&leaf);
  EXPECT_TRUE(middle.Valid);
  EXPECT_TRUE(leaf.Valid);
  EXPECT_EQ(leaf.World.m[3][0], 101);
  EXPECT_EQ(leaf.World.m[3][1], 10);
  EXPECT_EQ(leaf.World.m[3][2], 0);
  EXPECT_EQ(leaf.Final.m[3][2], 5);
}

// PVHiddenWithSubtree queues nothing. PVChildrenOnly skips the root but queues the child.
TEST_F(FrameTest, VisibilityHidesTheSubtreeOrOnlyTheFrame) {
  int draws = 0;
  TPVFrame root, child;
  MakeDrawable(root, draws);
  MakeDrawable(child, draws);
  AttachFrame(&child, &root);

  root.Visibility = PVHiddenWithSubtree;
  Scene->CollectFrame(&root, MatrixIdentity());
  EXPECT_EQ(QueuedObjects(), 0);

  root.Visibility = PVChildrenOnly;
  Scene->CollectFrame(&root, MatrixIdentity());
  ASSERT_EQ(Scene->OpaqueQueue->ObjectCount, 1);
  EXPECT_EQ(Scene->OpaqueQueue->Objects[0], &child);

  // A render with no root draws what is already queued and leaves both queues empty.
  Scene->Render(nullptr);
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(QueuedObjects(), 0);

  // A render given the root collects and draws the whole tree.
  root.Visibility = PVShown;
  // Root and child are both drawn, so the count goes from 1 to 3.
  Scene->Render(&root);
  EXPECT_EQ(draws, 3);
}

// A frame with no callbacks and no children is not queued, and its Valid flag is cleared.
TEST_F(FrameTest, ChildlessFrameWithNothingToDrawGetsNoMatrices) {
  TPVFrame frame;
  frame.Valid = true;
  Scene->CollectFrame(&frame, MatrixIdentity());
  EXPECT_FALSE(frame.Valid);
  EXPECT_EQ(QueuedObjects(), 0);
}

// Blend mode 0 goes to the opaque queue and 2 to the sorted queue. The unknown mode 99 goes to
// neither, so each count is 1.
TEST_F(FrameTest, FramesGoToTheQueueOfTheirBlendMode) {
  int draws = 0;
  TPVFrame opaque, blended, unknown;
  for (TPVFrame *frame : {&opaque, &blended, &unknown})
    MakeDrawable(*frame, draws);
  blended.BlendMode = 2;
  unknown.BlendMode = 99;
  for (TPVFrame *frame : {&opaque, &blended, &unknown})
    Scene->CollectFrame(frame, MatrixIdentity());
  EXPECT_EQ(Scene->OpaqueQueue->ObjectCount, 1);
  EXPECT_EQ(Scene->SortedQueue->ObjectCount, 1);
  EXPECT_EQ(Scene->SortedQueue->Objects[0], &blended);
}

TEST_F(FrameTest, SphereTestDropsWhatLiesOutsideTheViewVolume) {
  struct Case {
    TVector3 Centre;
    float Radius;
    bool Visible;
  };
  // A radius of 0 or NaN is never visible. At x 10.5, z 10 the centre lies (10.5 − 10) / √2 ≈ 0.35
  // outside the 45° side plane, which is less than the radius of 1, so the sphere still shows. A
  // centre at z −1 with radius 2 reaches z 1, in front of the viewer.
  const Case cases[] = {
      {{0, 0, 10}, 0, false}, // radius 0
      {{0, 0, 10}, std::nanf(""), false},
      {{0, 0, 10}, 1, true},     // straight ahead
      {{0, 0, -1}, 2, true},     // behind, but reaching past the viewer
      {{0, 0, -3}, 2, false},    // wholly behind
      {{0, 0, 10003}, 2, false}, // beyond the far plane
      {{0, 0, 10001}, 2, true},  // reaching into it
      {{0, 30, 10}, 1, false},   // above
      {{0, -30, 10}, 1, false},  // below
      {{-30, 0, 10}, 1, false},  // left
      {{30, 0, 10}, 1, false},   // right
      {{10.5f, 0, 10}, 1, true}, // just inside the 45 degree side plane
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Centre.X << "," << c.Centre.Y << "," << c.Centre.Z);
    EXPECT_EQ(Scene->IsSphereVisible(MatrixIdentity(),
                                     {c.Centre.X, c.Centre.Y, c.Centre.Z, c.Radius}, Scene->FarZ),
              c.Visible);
  }
  // The matrix places the sphere.
  EXPECT_FALSE(Scene->IsSphereVisible(Translation(0, 0, -20), {0, 0, 10, 1}, Scene->FarZ));
}

TEST_F(FrameTest, MeshIsDrawnInChunksOfAtMostMaxPrimitives) {
  struct Case {
    DWORD Indices, MaxPrimitives;
    std::vector<std::pair<DWORD, DWORD>> Draws; // first index, triangles
  };
  // The index count is divided into whole triangles: 300 indices make 100 triangles, drawn as 40 +
  // 40 + 20 from indices 0, 120 and 240. Seven indices make two triangles, and the spare index is
  // dropped. Two indices make none, and nothing is drawn. A MaxPrimitives of 0 draws one triangle
  // at a time.
  const Case cases[] = {
      {300, 40, {{0, 40}, {120, 40}, {240, 20}}},
      {7, 1, {{0, 1}, {3, 1}}},
      {2, 5, {}},
      {6, 0, {{0, 1}, {3, 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Indices);
    TPVMesh mesh;
    mesh.Vexel = Vexel;
    mesh.VertexBuffer.VertexCount = 10;
    mesh.VertexBuffer.Stride = 24;
    mesh.VertexBuffer.FVF = D3DFVF_XYZ | D3DFVF_NORMAL;
    mesh.IndexBuffer.IndexCount = c.Indices;
    mesh.MaxPrimitives = c.MaxPrimitives;
    d3d9::StartTrace();
    DrawMesh(&mesh);
    std::vector<std::string> draws, expected;
    for (const std::string &line : d3d9::TakeTrace())
      if (line.starts_with("DrawIndexedPrimitive"))
        draws.push_back(line);
    for (const auto &[start, triangles] : c.Draws)
      expected.push_back("DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, " + std::to_string(start) +
                         ", " + std::to_string(triangles) + ")");
    ExpectTrace(expected, draws);
  }
}

// The sorted order is sprite (key 3), object (key 2), sprite (key 1). Only the call name and its
// first argument are compared, once the flush's opening block of calls is removed.
TEST_F(FrameTest, ObjectBetweenSpritesDrawsWithTheDevicesOwnFilters) {
  TPVFrame frame;
  frame.OnDraw = [](TPVFrame *, TPVScene *, TZQVexel *) { d3d9::TraceNote("object drawn"); };
  frame.OnDepth = [](TPVFrame *, TPVScene *, TZQVexel *, float &depth) { depth = 2; };
  frame.BlendMode = 2;
  frame.Lighting = true;
  Scene->SortedQueue->AddObject(&frame);
  Scene->AddSprite(Vec2(0, 0), Corners(), nullptr, 2, true, false, 3);
  Scene->AddSprite(Vec2(0, 0), Corners(), nullptr, 2, true, false, 1);
  d3d9::StartTrace();
  Scene->SortedQueue->Flush(true, MatrixIdentity(), Scene->Viewport);
  auto trace = d3d9::TakeTrace();
  trace.erase(trace.begin(), trace.begin() + static_cast<std::ptrdiff_t>(OpeningBlock().size()));
  std::vector<std::string> calls;
  for (const std::string &line : trace)
    if (line.find("SamplerState") != std::string::npos || line == "object drawn" ||
        line == RenderState("D3DRS_LIGHTING", 1) || line.starts_with("SetTransform(D3DTS_WORLD"))
      calls.push_back(line.substr(0, line.find_first_of(",)")));
  // The object gives the saved filters back first; the sprite after it saves them again.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "GetSamplerState(0", "GetSamplerState(0", "SetSamplerState(0",
                       "SetSamplerState(0", "SetSamplerState(0", "SetSamplerState(0",
                       "SetRenderState(D3DRS_LIGHTING", "SetTransform(D3DTS_WORLD", "object drawn",
                       "GetSamplerState(0", "GetSamplerState(0", "SetSamplerState(0",
                       "SetSamplerState(0", "SetSamplerState(0", "SetSamplerState(0"}));
}

// Keys are drawn largest first. The billboard behind the viewer is dropped, so three quads are
// drawn and then the object.
TEST_F(FrameTest, SortedFlushOrdersObjectsBillboardsAndSpritesTogether) {
  TPVFrame object;
  object.OnDraw = [](TPVFrame *, TPVScene *, TZQVexel *) { d3d9::TraceNote("object"); };
  object.OnDepth = [](TPVFrame *, TPVScene *, TZQVexel *, float &depth) { depth = 2; };
  object.BlendMode = 2;
  Scene->SortedQueue->AddObject(&object);

  TPVBillboardItem near;
  near.BlendMode = 2;
  near.Position = {0, 0, 5, 1}; // W after the projection is the distance, 5
  near.Vertices = Corners();
  Scene->SortedQueue->AddBillboard(near);
  TPVBillboardItem behind = near;
  behind.Position = {0, 0, -5, 1};
  Scene->SortedQueue->AddBillboard(behind);

  Scene->AddSprite(Vec2(0, 0), Corners(), nullptr, 2, false, false, 3);
  Scene->AddSprite(Vec2(0, 0), Corners(), nullptr, 2, false, false, 9);

  d3d9::StartTrace();
  Scene->SortedQueue->Flush(true, MatrixIdentity(), Scene->Viewport);
  std::vector<std::string> drawn;
  for (const std::string &line : d3d9::TakeTrace())
    if (line.starts_with("DrawPrimitiveUP"))
      drawn.push_back("quad");
    else if (line == "object")
      drawn.push_back(line);
  EXPECT_EQ(Scene->SortedQueue->VisibleBillboards, 1);
  EXPECT_EQ(Scene->SortedQueue->VisibleSprites, 2);
  // Keys 9 (sprite), 5 (billboard), 3 (sprite), 2 (object): the object comes last.
  EXPECT_EQ(drawn, (std::vector<std::string>{"quad", "quad", "quad", "object"}));
}

TEST_F(FrameTest, ScaledBillboardShrinksWithDistanceAndAPixelOneDoesNot) {
  struct Case {
    bool Scaled;
    float Distance;
    int Width; // in pixels
  };
  // Scaled corners of 0.1 units at distance 10 span 0.1 x 400 / 10 = 4 pixels.
  const Case cases[] = {{false, 10, 20}, {false, 20, 20}, {true, 10, 4}, {true, 20, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Scaled << " at " << c.Distance);
    const float size = c.Scaled ? 0.1f : 20.0f;
    TPVBillboardItem billboard;
    billboard.Scaled = c.Scaled;
    billboard.Position = {0, 0, c.Distance, 1};
    billboard.Vertices = Corners(size, size);
    Scene->OverlayQueue->AddBillboard(billboard);
    ClearToBlack();
    Vexel->Device->BeginScene();
    Scene->Render(nullptr);
    Vexel->Device->EndScene();
    const LitArea lit = LitPixels();
    EXPECT_EQ(lit.Right - lit.Left, c.Width);
    EXPECT_EQ(lit.Left, 400) << "anchored at the centre of the view";
    EXPECT_EQ(lit.Top, 300);
  }
}

// Blend mode 1 still sets DESTBLEND to ONE before the billboard is found to be behind the viewer,
// but no quad is drawn.
TEST_F(FrameTest, BillboardBehindTheViewerAppliesItsStatesButIsNotDrawn) {
  TPVBillboardItem billboard;
  billboard.BlendMode = 1;
  billboard.Position = {0, 0, -10, 1};
  billboard.Vertices = Corners();
  Scene->OverlayQueue->AddBillboard(billboard);
  d3d9::StartTrace();
  Scene->OverlayQueue->Flush(false, MatrixIdentity(), Scene->Viewport);
  const auto trace = d3d9::TakeTrace();
  EXPECT_NE(std::find(trace.begin(), trace.end(), RenderState("D3DRS_DESTBLEND", D3DBLEND_ONE)),
            trace.end());
  EXPECT_EQ(std::count(trace.begin(), trace.end(), DrawQuad()), 0);
}

TEST_F(FrameTest, ObjectKeysFollowTheDepthModeOfTheirMesh) {
  TPVMesh mesh;
  mesh.Vexel = Vexel;
  mesh.Sphere = {0, 0, 10, 5};
  mesh.BoxMin = Vec3(0, 0, 8);
  mesh.BoxMax = Vec3(0, 0, 14);
  TPVFrame frames[4];
  for (BYTE mode = 0; mode < 4; ++mode) {
    frames[mode].Mesh = &mesh;
    frames[mode].DepthMode = mode;
    Scene->SortedQueue->AddObject(&frames[mode]);
  }
  // Keys come out sorted largest first, and Order gives the queue index of each. Mode 1 takes the
  // far side (13), mode 0 the centre (10), mode 2 the near side (7), and mode 3 gets 0. The box is
  // 6 deep, so its half depth is 3.
  Scene->SortedQueue->SortByDepth();
  const auto &keys = Scene->SortedQueue->Keys;
  const auto &order = Scene->SortedQueue->Order;
  // Centre 10, half the box depth 3: far side 13, near side 7, unknown mode 0.
  EXPECT_EQ(std::vector<float>(keys.begin(), keys.begin() + 4), (std::vector<float>{13, 10, 7, 0}));
  EXPECT_EQ(std::vector<std::int32_t>(order.begin(), order.begin() + 4),
            (std::vector<std::int32_t>{1, 0, 2, 3}));
  Scene->SortedQueue->ObjectCount = 0;
}

// SortByDepth brings the holder's matrices up to date and places the billboard 10 units away. The
// billboard with no frame sits at the viewer with W 0, so it gets no visible slot.
TEST_F(FrameTest, BillboardOnAFrameIsPlacedByTheFramesWorld) {
  TPVFrame root, holder;
  holder.Local = Translation(0, 0, 10);
  AttachFrame(&holder, &root);
  TPVBillboardItem billboard;
  billboard.Frame = &holder;
  billboard.Position = {0, 0, 0, 1};
  billboard.Vertices = Corners();
  Scene->SortedQueue->AddBillboard(billboard);
  billboard.Frame = nullptr;
  Scene->SortedQueue->AddBillboard(billboard);
  Scene->SortedQueue->SortByDepth();
  EXPECT_TRUE(holder.Valid);
  EXPECT_EQ(Scene->SortedQueue->Billboards[0].Position.W, 10);
  EXPECT_EQ(Scene->SortedQueue->Billboards[1].Position.W, 0) << "at the viewer: no slot";
  EXPECT_EQ(Scene->SortedQueue->VisibleBillboards, 1);
  Scene->SortedQueue->BillboardCount = 0;
}

} // namespace
