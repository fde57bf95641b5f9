/*
 * Builds a scene around one device component. The constructor makes the three rendering queues and
 * a state restorer, registers a rebuild callback, fills the blend-mode table with six built-in
 * rows, and sets a full-window viewport and a default projection. AddSprite sends each sprite to
 * the overlay, sorted or opaque queue according to its overlay flag and blend-mode row. Render
 * sets the view, collects the frame tree and flushes the opaque, sorted and overlay queues in that
 * order. Viewport and projection are kept in fields so that RestoreDeviceState can set them on the
 * device again.
 */
#include "scene/scene.h"

#include "device/zq_vexel.h"
#include "scene/frame.h"
#include "scene/rendering_queue.h"

#include <cmath>
#include <numbers>

namespace {

// Field of view, near and far plane of a new scene.
constexpr float DefaultFieldOfView = std::numbers::pi_v<float> / 2;
// With these two planes, SetProjection gives q = 10000 / (10000 − 0.01) ≈ 1.000001 and m[3][2] =
// −q · 0.01 ≈ −0.01.
constexpr float DefaultNearZ = 0.01f;
constexpr float DefaultFarZ = 10000.0f;

} // namespace

TPVVertex PVVertex(float X, float Y, D3DCOLOR Color, float U, float V) {
  return {X, Y, Color, U, V};
}

TPVBlendMode PVBlendMode(bool Sorted, bool AlphaTest, D3DCMPFUNC AlphaFunc, bool AlphaBlend,
                         D3DBLEND SrcBlend, D3DBLEND DestBlend, D3DBLENDOP BlendOp) {
  return {Sorted, AlphaTest, AlphaFunc, AlphaBlend, SrcBlend, DestBlend, BlendOp};
}

// Reset clears every mark and count, so a new restorer starts with no render or stage state
// marked.
TPVStateRestorer::TPVStateRestorer(TZQVexel *Vexel) : Vexel(Vexel) { Reset(); }

void TPVStateRestorer::Reset() {
  RenderStateMarks.reset();
  RenderStateCount = 0;
  for (int stage = 0; stage < StageCount; ++stage) {
    StageStateMarks[stage].reset();
    StageStateCounts[stage] = 0;
  }
}

TPVScene::TPVScene(TZQVexel *Vexel, const std::string &Name) : Vexel(Vexel) {
  OpaqueQueue = std::make_unique<TPVRenderingQueue>(Vexel, this);
  SortedQueue = std::make_unique<TPVRenderingQueue>(Vexel, this);
  OverlayQueue = std::make_unique<TPVRenderingQueue>(Vexel, this);
  Restorer = std::make_unique<TPVStateRestorer>(Vexel);
  // Both non-empty callbacks given to the registry call RestoreDeviceState; the other two slots
  // are left empty.
  ID = Vexel->RegisterResource(
      this, Name, {}, [this] { RestoreDeviceState(); }, {}, [this] { RestoreDeviceState(); });
  this->Name = Name;

  // AddBlendMode appends in order, so these six rows become indices 0 to 5, the numbers callers
  // pass as BlendMode. Rows 0 and 5 have Sorted clear and go to the opaque queue; rows 1 to 4 go
  // to the sorted queue.
  AddBlendMode(PVBlendMode(false, false, D3DCMP_ALWAYS, false, D3DBLEND_SRCALPHA,
                           D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD)); // opaque
  AddBlendMode(PVBlendMode(true, false, D3DCMP_ALWAYS, true, D3DBLEND_SRCALPHA, D3DBLEND_ONE,
                           D3DBLENDOP_ADD)); // additive
  AddBlendMode(PVBlendMode(true, false, D3DCMP_ALWAYS, true, D3DBLEND_SRCALPHA,
                           D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD)); // alpha blend
  AddBlendMode(PVBlendMode(true, false, D3DCMP_ALWAYS, true, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR,
                           D3DBLENDOP_ADD)); // darken by the inverse source colour
  AddBlendMode(PVBlendMode(true, false, D3DCMP_ALWAYS, true, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR,
                           D3DBLENDOP_ADD)); // multiply by the source colour
  AddBlendMode(PVBlendMode(false, true, D3DCMP_GREATER, false, D3DBLEND_SRCALPHA,
                           D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD)); // alpha-tested

  Camera = nullptr;
  SortTransparent = true;
  // For an 800 by 600 client area, the viewport spans 0..800 by 0..600 and the aspect passed below
  // is 600 / 800 = 0.75.
  const int width = Vexel->Window->ClientWidth();
  const int height = Vexel->Window->ClientHeight();
  SetViewport(0, 0, width, height);
  // The aspect is height over width.
  SetProjection(DefaultFieldOfView, static_cast<float>(height) / static_cast<float>(width),
                DefaultNearZ, DefaultFarZ);
  CheckBlendOpCaps();
}

// Unregisters before freeing anything, then frees the restorer and the queues in this explicit
// order rather than leaving it to member destruction.
TPVScene::~TPVScene() {
  Vexel->UnregisterResource(ID);
  Restorer.reset();
  SortedQueue.reset();
  OpaqueQueue.reset();
  OverlayQueue.reset();
}

IDirect3DDevice9 *TPVScene::Device() const { return Vexel->Device; }

void TPVScene::Clear(DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) {
  Device()->Clear(0, nullptr, Flags, Color, Z, Stencil);
}

void TPVScene::AddSprite(const TVector2 &Position, std::span<const TPVVertex> Vertices,
                         TZQTexture *Texture, std::int32_t BlendMode, bool LinearFilter,
                         bool Overlay, float Z) {
  // An index outside the table queues nothing, and the check comes before BlendModes is indexed
  // below.
  if (!HasBlendMode(BlendMode))
    return;
  // Overlay sprites always get depth 0, whatever Z is. Other sprites follow their row's Sorted
  // flag and keep Z: mode 2 with Z 5 goes to the sorted queue at depth 5.
  TPVRenderingQueue *queue = OverlayQueue.get();
  float depth = 0;
  if (!Overlay) {
    queue = BlendModes[BlendMode].Sorted ? SortedQueue.get() : OpaqueQueue.get();
    depth = Z;
  }
  queue->AddSprite(LinearFilter, BlendMode, Vec3(Position.X, Position.Y, depth), Texture, Vertices);
}

// With no camera the view is the identity, so scene space is view space.
D3DMATRIX TPVScene::ViewMatrix() const { return Camera ? GetViewMatrix(Camera) : MatrixIdentity(); }

void TPVScene::Render(TPVFrame *Root) {
  IDirect3DDevice9 *device = Device();
  D3DMATRIX view = ViewMatrix();
  device->SetTransform(D3DTS_VIEW, &view);
  // The root is collected under its parent's matrix, or under the identity when it has no parent.
  if (Root)
    CollectFrame(Root, Root->Parent ? GetFrameMatrix(Root->Parent) : MatrixIdentity());

  // Only the sorted queue may be ordered by depth, and only when SortTransparent is set.
  OpaqueQueue->Flush(false, view, Viewport);
  SortedQueue->Flush(SortTransparent, view, Viewport);

  // The overlay flush turns the depth test on again, but with ALWAYS it always passes.
  device->SetRenderState(D3DRS_ZENABLE, 0);
  device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  OverlayQueue->Flush(false, view, Viewport);

  // Turns depth testing and depth writes back on with LESSEQUAL after the overlay pass and unbinds
  // stage 0's texture, so the next frame's opaque flush finds depth testing on.
  device->SetRenderState(D3DRS_ZENABLE, 1);
  device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  device->SetTexture(0, nullptr);
}

void TPVScene::SetProjection(float FieldOfView, float Aspect, float NearZ, float FarZ) {
  using Wide = long double;
  // After the divide by w = z, depth becomes q(z − NearZ) / z: 0 at NearZ and q(FarZ − NearZ) /
  // FarZ = 1 at FarZ. Long double keeps q and the cotangent precise until the final float casts.
  const Wide q = Wide(FarZ) / (Wide(FarZ) - NearZ);
  const Wide halfAngle = Wide(FieldOfView) / 2;
  const Wide cotangent = std::cos(halfAngle) / std::sin(halfAngle);
  D3DMATRIX projection = MatrixIdentity();
  // The x scale is Aspect times the y scale. With a 90° field, cot 45° = 1, so an 800 by 600
  // window gets 0.75 for x and 1 for y.
  projection.m[0][0] = static_cast<float>(Aspect * cotangent);
  projection.m[1][1] = static_cast<float>(cotangent);
  projection.m[2][2] = static_cast<float>(q);
  projection.m[2][3] = 1.0f;
  projection.m[3][2] = static_cast<float>(-q * NearZ);
  projection.m[3][3] = 0.0f;

  Projection = projection;
  Device()->SetTransform(D3DTS_PROJECTION, &Projection);
  this->FarZ = FarZ;
  this->NearZ = NearZ;
  this->FieldOfView = FieldOfView;
  // The horizontal half-angle implied by the x scale: atan(1 / 0.75) ≈ 0.927 rad for the example
  // above.
  HalfAngleX = static_cast<float>(std::atan(1 / Wide(Projection.m[0][0])));
  this->Aspect = Aspect;
}

void TPVScene::SetViewport(DWORD Left, DWORD Top, DWORD Right, DWORD Bottom) {
  Viewport = {};
  Viewport.X = Left;
  Viewport.Y = Top;
  Viewport.Width = Right - Left;
  Viewport.Height = Bottom - Top;
  Viewport.MinZ = 0.0f;
  Viewport.MaxZ = 1.0f;

  const double halfWidth = Viewport.Width / 2.0;
  const double halfHeight = Viewport.Height / 2.0;
  ScreenMatrix = MatrixIdentity();
  ScreenMatrix.m[0][0] = static_cast<float>(halfWidth);
  // Maps clip-space x and y in −1..1 onto pixels, with y negated because screen rows grow
  // downward. For a viewport at 0,0 of 800 by 600, x = −1 maps to column 0 and y = 1 to row 0.
  ScreenMatrix.m[1][1] = static_cast<float>(-halfHeight);
  ScreenMatrix.m[2][2] = Viewport.MaxZ - Viewport.MinZ;
  ScreenMatrix.m[3][0] = static_cast<float>(Viewport.X + halfWidth);
  ScreenMatrix.m[3][1] = static_cast<float>(Viewport.Y + halfHeight);
  ScreenMatrix.m[3][2] = Viewport.MinZ;
  Device()->SetViewport(&Viewport);
}

std::int32_t TPVScene::AddBlendMode(const TPVBlendMode &Mode) {
  BlendModes.push_back(Mode);
  // The new row's index, the value later passed as BlendMode.
  return static_cast<std::int32_t>(BlendModes.size()) - 1;
}

bool TPVScene::HasBlendMode(std::int32_t Index) const {
  // Negatives are ruled out before the size_t comparison, so every int32 index is tested without
  // wrapping.
  return Index >= 0 && static_cast<std::size_t>(Index) < BlendModes.size();
}

void TPVScene::CheckBlendOpCaps() {
  // A failed query leaves the record zeroed, which reads as no blend-operation support.
  D3DCAPS9 caps{};
  Vexel->D3D->GetDeviceCaps(Vexel->Adapter, Vexel->DeviceType, &caps);
  BlendOpCaps = (caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP) != 0;
}

// Sets the kept viewport and projection on the device again and rereads the blend-operation cap
// from the device's current caps.
void TPVScene::RestoreDeviceState() {
  Device()->SetViewport(&Viewport);
  Device()->SetTransform(D3DTS_PROJECTION, &Projection);
  CheckBlendOpCaps();
}
