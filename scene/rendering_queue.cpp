/*
 * Collects three kinds of items between flushes: frames drawn as objects, billboards placed from a
 * 3D point, and sprites given in screen space. Each kind is held in an array that grows by
 * doubling. Flush sets opening device states and draws every item, either in the order added or
 * farthest first through Order and Keys, then empties the queue. Device changes go through State,
 * which remembers the last blend mode, texture, filter and render flags so that each draw sets
 * only what differs.
 */
#include "scene/rendering_queue.h"

#include "device/texture.h"
#include "device/zq_vexel.h"
#include "scene/frame.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::int32_t InitialCapacity = 32;

// The reciprocal w of every sprite vertex.
constexpr float SpriteRHW = 0.5f;

// A capacity of 0 still grows.
std::int32_t GrownCapacity(std::int32_t Capacity) { return std::max(1, Capacity * 2); }

bool IsDrawableDepth(float Z) { return Z >= 0; } // false for NaN too

IDirect3DBaseTexture9 *DeviceTexture(TZQTexture *Texture) {
  return Texture ? Texture->Texture : nullptr;
}

} // namespace

TPVRenderingQueue::TPVRenderingQueue(TZQVexel *Vexel, TPVScene *Scene)
    : Vexel(Vexel), Scene(Scene) {
  // Each call also resizes Order and Keys, which end at 96 slots, one for each possible item.
  SetBillboardCapacity(InitialCapacity);
  SetObjectCapacity(InitialCapacity);
  SetSpriteCapacity(InitialCapacity);
}

IDirect3DDevice9 *TPVRenderingQueue::Device() const { return Vexel->Device; }

void TPVRenderingQueue::SetItemCapacity(std::int32_t N, std::int32_t &Capacity, std::int32_t &Count,
                                        auto &Items) {
  // Items that no longer fit are dropped, so a count never exceeds its array.
  Capacity = std::max(0, N);
  Items.resize(static_cast<std::size_t>(Capacity));
  Count = std::min(Count, Capacity);
  // Order and Keys need a slot for every item of all three kinds, since SortByDepth may place each
  // one.
  ResizeOrderAndKeys();
}

void TPVRenderingQueue::ResizeOrderAndKeys() {
  const std::size_t total = static_cast<std::size_t>(ObjectCapacity) +
                            static_cast<std::size_t>(BillboardCapacity) +
                            static_cast<std::size_t>(SpriteCapacity);
  Order.resize(total);
  Keys.resize(total);
}

void TPVRenderingQueue::SetObjectCapacity(std::int32_t N) {
  SetItemCapacity(N, ObjectCapacity, ObjectCount, Objects);
}

void TPVRenderingQueue::SetBillboardCapacity(std::int32_t N) {
  SetItemCapacity(N, BillboardCapacity, BillboardCount, Billboards);
}

void TPVRenderingQueue::SetSpriteCapacity(std::int32_t N) {
  SetItemCapacity(N, SpriteCapacity, SpriteCount, Sprites);
}

void TPVRenderingQueue::AddSprite(bool LinearFilter, std::int32_t BlendMode, const TVector3 &Point,
                                  TZQTexture *Texture, std::span<const TPVVertex> Vertices) {
  // Fewer than four vertices or an unknown blend mode drops the sprite; only the first four
  // vertices are kept.
  if (Vertices.size() < 4 || !Scene->HasBlendMode(BlendMode))
    return;
  if (SpriteCount >= SpriteCapacity)
    SetSpriteCapacity(GrownCapacity(SpriteCapacity));
  TPVSpriteItem &item = Sprites[SpriteCount];
  item.LinearFilter = LinearFilter;
  item.BlendMode = BlendMode;
  item.Texture = Texture;
  item.X = Point.X;
  item.Y = Point.Y;
  item.Z = Point.Z;
  std::copy_n(Vertices.begin(), 4, item.Vertices.begin());
  ++SpriteCount;
}

void TPVRenderingQueue::AddBillboard(const TPVBillboardItem &Item) {
  if (!Scene->HasBlendMode(Item.BlendMode))
    return;
  if (BillboardCount >= BillboardCapacity)
    SetBillboardCapacity(GrownCapacity(BillboardCapacity));
  Billboards[BillboardCount] = Item;
  ++BillboardCount;
}

void TPVRenderingQueue::AddObject(TPVFrame *Frame) {
  // Unlike the other Add methods, this one checks no blend mode; the frame pointer is stored, not
  // owned.
  if (ObjectCount >= ObjectCapacity)
    SetObjectCapacity(GrownCapacity(ObjectCapacity));
  Objects[ObjectCount] = Frame;
  ++ObjectCount;
}

void TPVRenderingQueue::Flush(bool Sort, const D3DMATRIX &View, const D3DVIEWPORT9 &Viewport) {
  // Resets State, so the change-only checks in ApplyDrawStates and ApplyBlendMode start from the
  // device states set there.
  ApplyOpeningStates(View, Viewport);
  State.Sorted = Sort;
  if (Sort) {
    SortByDepth();
    // Only the items SortByDepth kept fill Order; billboards behind the viewer and sprites with
    // negative depth are skipped.
    const std::int32_t slots = ObjectCount + VisibleBillboards + VisibleSprites;
    for (std::int32_t i = 0; i < slots; ++i)
      DrawItem(Order[i]);
  } else {
    // Draws all objects, then billboards, then sprites, each in the order added.
    for (std::int32_t i = 0; i < ObjectCount; ++i)
      DrawObject(i);
    for (std::int32_t i = 0; i < BillboardCount; ++i)
      DrawBillboard(i);
    for (std::int32_t i = 0; i < SpriteCount; ++i)
      DrawSprite(i);
  }
  // Counts return to zero, so each item is drawn in one flush only.
  CloseFlush();
}

void TPVRenderingQueue::ApplyOpeningStates(const D3DMATRIX &View, const D3DVIEWPORT9 &Viewport) {
  IDirect3DDevice9 *device = Device();
  State = {};
  D3DMATRIX projection{};
  device->GetTransform(D3DTS_PROJECTION, &projection);
  // Combined is View x projection x ScreenMatrix, which places billboards in an unsorted flush.
  MatrixMultiply(View, projection, State.Combined);
  MatrixMultiply(State.Combined, Scene->ScreenMatrix, State.Combined);
  State.HalfViewportWidth = static_cast<float>(Viewport.Width / 2.0);

  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRS_SPECULARENABLE, 1);
  device->SetRenderState(D3DRS_LIGHTING, 1);
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  device->SetRenderState(D3DRS_WRAP0, 0);
  // Blend mode 0 is current without being applied: these states are its own.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  device->SetRenderState(D3DRS_ZENABLE, 1);
  device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  // Colour and alpha of every item are texture times vertex colour.
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}

void TPVRenderingQueue::DrawItem(std::int32_t ItemNumber) {
  // Item numbers run objects, then billboards, then sprites: with 3 objects and 2 billboards, 4 is
  // billboard 1 and 5 is sprite 0. The full BillboardCount sets the sprite offset, matching
  // SortByDepth's numbering.
  if (ItemNumber < ObjectCount)
    DrawObject(ItemNumber);
  else if (ItemNumber < ObjectCount + BillboardCount)
    DrawBillboard(ItemNumber - ObjectCount);
  else
    DrawSprite(ItemNumber - ObjectCount - BillboardCount);
}

void TPVRenderingQueue::CloseFlush() {
  // Puts back the device filters saved by the first billboard or sprite.
  if (State.FiltersSaved)
    RestoreFilters();
  // An alpha-tested mode must not leave later draws discarding transparent pixels.
  if (State.AlphaTest)
    Device()->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
  ObjectCount = 0;
  BillboardCount = 0;
  SpriteCount = 0;
}

void TPVRenderingQueue::SortByDepth() {
  for (std::int32_t i = 0; i < ObjectCount; ++i)
    Order[i] = i;

  IDirect3DDevice9 *device = Device();
  D3DMATRIX projection{}, view{};
  // Combined is rebuilt from the device's current view and projection, not from the View passed to
  // Flush. Object keys and billboard positions use it.
  device->GetTransform(D3DTS_PROJECTION, &projection);
  device->GetTransform(D3DTS_VIEW, &view);
  MatrixMultiply(view, projection, State.Combined);
  MatrixMultiply(State.Combined, Scene->ScreenMatrix, State.Combined);
  for (std::int32_t i = 0; i < ObjectCount; ++i)
    Keys[i] = ObjectDepth(Objects[i]);

  std::int32_t slot = ObjectCount;
  VisibleBillboards = 0;
  for (std::int32_t k = 0; k < BillboardCount; ++k) {
    TPVBillboardItem &item = Billboards[k];
    // Position is overwritten with its transformed value, which DrawBillboard then uses unchanged.
    item.Position = Vec4Transform(item.Position, BillboardMatrix(item.Frame));
    // A w at or below zero, or NaN, leaves the billboard out of the sort and undrawn.
    if (item.Position.W > 0) {
      Order[slot] = ObjectCount + k;
      Keys[slot] = item.Position.W;
      ++slot;
      ++VisibleBillboards;
    }
  }

  VisibleSprites = 0;
  for (std::int32_t k = 0; k < SpriteCount; ++k) {
    if (IsDrawableDepth(Sprites[k].Z)) {
      Order[slot] = ObjectCount + BillboardCount + k;
      Keys[slot] = Sprites[k].Z;
      ++slot;
      ++VisibleSprites;
    }
  }
  // An empty queue passes R = −1, and QuickSort returns from that at once.
  QuickSort(0, slot - 1);
}

// Descending keys, so the farthest item is drawn first; not stable.
void TPVRenderingQueue::QuickSort(std::int32_t L, std::int32_t R) {
  if (L >= R)
    return;
  // Hoare partition on the middle key: equal keys stop both scans, which keeps the scans within
  // L..R. Keys [2, 5, 3] end as [5, 3, 2], farthest first.
  const float pivot = Keys[(L + R) / 2];
  std::int32_t i = L - 1;
  std::int32_t j = R + 1;
  for (;;) {
    do
      ++i;
    while (Keys[i] > pivot);
    do
      --j;
    while (Keys[j] < pivot);
    if (j <= i)
      break;
    std::swap(Keys[i], Keys[j]);
    std::swap(Order[i], Order[j]);
  }
  QuickSort(L, i - 1);
  QuickSort(j + 1, R);
}

void TPVRenderingQueue::ApplyBlendMode(std::int32_t Index) {
  // An unknown index keeps the current mode, and repeating the current index does nothing.
  if (Index == State.BlendMode || !Scene->HasBlendMode(Index))
    return;
  IDirect3DDevice9 *device = Device();
  const TPVBlendMode &mode = Scene->BlendModes[Index];
  if (mode.AlphaBlend) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    // Blended items stop writing depth, so they do not hide items drawn after them, while depth
    // testing stays on.
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device->SetRenderState(D3DRS_SRCBLEND, mode.SrcBlend);
    device->SetRenderState(D3DRS_DESTBLEND, mode.DestBlend);
    // Without blend-op support, the device keeps its current operation.
    if (Scene->BlendOpCaps)
      device->SetRenderState(D3DRS_BLENDOP, mode.BlendOp);
  } else {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  }
  if (mode.AlphaTest) {
    device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    device->SetRenderState(D3DRS_ALPHAFUNC, mode.AlphaFunc);
  } else if (State.AlphaTest) {
    device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
  }
  State.AlphaTest = mode.AlphaTest;
  State.BlendMode = Index;
}

void TPVRenderingQueue::ApplyFilter(bool Linear) {
  IDirect3DDevice9 *device = Device();
  // The first call in a flush, or the first after an object restored the filters, saves the
  // device's values and always sets the filter; later calls set it only on a change.
  if (!State.FiltersSaved) {
    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &State.SavedMagFilter);
    device->GetSamplerState(0, D3DSAMP_MINFILTER, &State.SavedMinFilter);
    State.FiltersSaved = true;
  } else if (Linear == State.LinearFilter) {
    return;
  }
  const DWORD filter = Linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
  State.LinearFilter = Linear;
}

// Leaves FiltersSaved set; within a flush only DrawObject clears it.
void TPVRenderingQueue::RestoreFilters() {
  Device()->SetSamplerState(0, D3DSAMP_MAGFILTER, State.SavedMagFilter);
  Device()->SetSamplerState(0, D3DSAMP_MINFILTER, State.SavedMinFilter);
}

void TPVRenderingQueue::ApplyDrawStates(std::int32_t BlendMode, TZQTexture *Texture, bool Specular,
                                        bool Lighting, DWORD Wrap, DWORD FillMode) {
  IDirect3DDevice9 *device = Device();
  ApplyBlendMode(BlendMode);
  // Each state is sent only when it differs from State, and a null texture unbinds stage 0.
  if (Texture != State.Texture) {
    device->SetTexture(0, DeviceTexture(Texture));
    State.Texture = Texture;
  }
  if (Specular != State.Specular) {
    device->SetRenderState(D3DRS_SPECULARENABLE, Specular);
    State.Specular = Specular;
  }
  if (Lighting != State.Lighting) {
    device->SetRenderState(D3DRS_LIGHTING, Lighting);
    State.Lighting = Lighting;
  }
  if (Wrap != State.Wrap) {
    device->SetRenderState(D3DRS_WRAP0, Wrap);
    State.Wrap = Wrap;
  }
  if (FillMode != State.FillMode) {
    device->SetRenderState(D3DRS_FILLMODE, FillMode);
    State.FillMode = FillMode;
  }
}

void TPVRenderingQueue::DrawQuad(const std::array<TPVTransformedVertex, 4> &Vertices) {
  Device()->SetFVF(PVTransformedVertexFVF);
  // The four corners make a strip of two triangles, corners 0, 1, 2 and 1, 2, 3, so they must
  // zigzag across the quad.
  Device()->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, Vertices.data(), sizeof(TPVTransformedVertex));
}

void TPVRenderingQueue::DrawSprite(std::int32_t i) {
  const TPVSpriteItem &item = Sprites[i];
  ApplyFilter(item.LinearFilter);
  // As for billboards, states are set before the depth check.
  ApplyDrawStates(item.BlendMode, item.Texture, false, false, 0, D3DFILL_SOLID);
  if (!IsDrawableDepth(item.Z))
    return;
  // Corners are screen positions offset from the sprite's X and Y, and all of them share its Z and
  // the fixed RHW.
  for (int corner = 0; corner < 4; ++corner) {
    const TPVVertex &source = item.Vertices[corner];
    // No half-pixel offset: corners land on pixel centres as given.
    State.Buffer[corner] = {item.X + source.X, item.Y + source.Y, item.Z,
                            SpriteRHW,         source.Color,      0,
                            source.U,          source.V};
  }
  DrawQuad(State.Buffer);
}
