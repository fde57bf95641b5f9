// One of a scene's three rendering queues: collects sprites, billboards and 3D objects between
// renders and draws them in one flush, changing a device state only when the next item needs
// another value than the one last set.
#pragma once

#include "scene/scene.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct TPVSpriteItem {
  bool LinearFilter = false;
  std::int32_t BlendMode = 0;
  TZQTexture *Texture = nullptr; // not owned
  float X = 0;
  float Y = 0;
  float Z = 0; // a sprite whose Z is negative is not drawn
  std::array<TPVVertex, 4> Vertices{};
};

// A textured quad anchored at a 3D point, optionally placed by a frame.
struct TPVBillboardItem {
  bool Scaled = false; // corner offsets in scene units that shrink with distance, else pixels
  bool LinearFilter = false;
  std::int32_t BlendMode = 0;
  TPVFrame *Frame = nullptr; // not owned; nil: Position is in scene space
  TVector4 Position{};
  TZQTexture *Texture = nullptr; // not owned
  std::array<TPVVertex, 4> Vertices{};
};

// The device vertex of sprites and billboards: D3DFVF_XYZRHW | DIFFUSE | SPECULAR | TEX1.
struct TPVTransformedVertex {
  float X, Y, Z, RHW;
  D3DCOLOR Diffuse;
  D3DCOLOR Specular;
  float U, V;
};
static_assert(sizeof(TPVTransformedVertex) == 32);
constexpr DWORD PVTransformedVertexFVF = 0x1C4;

class TPVRenderingQueue {
public:
  TPVRenderingQueue(TZQVexel *Vexel, TPVScene *Scene);
  virtual ~TPVRenderingQueue() = default;
  TPVRenderingQueue(const TPVRenderingQueue &) = delete;
  TPVRenderingQueue &operator=(const TPVRenderingQueue &) = delete;

  // The first four corners are taken; fewer than four, or a blend mode not in the scene's
  // table, queue nothing.
  void AddSprite(bool LinearFilter, std::int32_t BlendMode, const TVector3 &Point,
                 TZQTexture *Texture, std::span<const TPVVertex> Vertices);
  void AddBillboard(const TPVBillboardItem &Item);
  void AddObject(TPVFrame *Frame);
  void SetObjectCapacity(std::int32_t N);
  void SetBillboardCapacity(std::int32_t N);
  void SetSpriteCapacity(std::int32_t N);
  // Draws every queued item, back to front when Sort is set, and empties the queue.
  void Flush(bool Sort, const D3DMATRIX &View, const D3DVIEWPORT9 &Viewport);
  void SortByDepth();

  TZQVexel *Vexel; // not owned
  TPVScene *Scene; // not owned
  std::vector<TPVFrame *> Objects;
  std::vector<TPVBillboardItem> Billboards;
  std::vector<TPVSpriteItem> Sprites;
  std::vector<std::int32_t> Order;
  std::vector<float> Keys;
  std::int32_t ObjectCapacity = 0;
  std::int32_t BillboardCapacity = 0;
  std::int32_t SpriteCapacity = 0;
  std::int32_t ObjectCount = 0;
  std::int32_t BillboardCount = 0;
  std::int32_t SpriteCount = 0;
  std::int32_t VisibleBillboards = 0;
  std::int32_t VisibleSprites = 0;

private:
  // What one flush has set on the device; it lives only while the flush runs.
  struct TFlushState {
    std::int32_t BlendMode = 0;
    TZQTexture *Texture = nullptr;
    bool Specular = true;
    bool Lighting = true;
    DWORD Wrap = 0;
    DWORD FillMode = D3DFILL_SOLID;
    bool AlphaTest = false;
    bool LinearFilter = false;
    bool FiltersSaved = false;
    DWORD SavedMagFilter = 0;
    DWORD SavedMinFilter = 0;
    D3DMATRIX Combined{};
    float HalfViewportWidth = 0;
    bool Sorted = false;
    // The billboard placement last combined: for which frame, and whether there is one yet.
    TPVFrame *CombinedFrame = nullptr;
    bool FrameCombinedSet = false;
    D3DMATRIX FrameCombined{};
    std::array<TPVTransformedVertex, 4> Buffer{};
  };

  IDirect3DDevice9 *Device() const;
  void SetItemCapacity(std::int32_t N, std::int32_t &Capacity, std::int32_t &Count, auto &Items);
  void ResizeOrderAndKeys();
  void ApplyOpeningStates(const D3DMATRIX &View, const D3DVIEWPORT9 &Viewport);
  void DrawItem(std::int32_t ItemNumber);
  void CloseFlush();
  void QuickSort(std::int32_t L, std::int32_t R);
  void ApplyBlendMode(std::int32_t Index);
  void ApplyFilter(bool Linear);
  void RestoreFilters();
  void ApplyDrawStates(std::int32_t BlendMode, TZQTexture *Texture, bool Specular, bool Lighting,
                       DWORD Wrap, DWORD FillMode);
  void DrawSprite(std::int32_t i);
  void DrawBillboard(std::int32_t i);
  void DrawObject(std::int32_t i);
  const D3DMATRIX &BillboardMatrix(TPVFrame *Frame);
  float ObjectDepth(TPVFrame *Frame);
  float ObjectCentreDepth(const TVector3 &Point, const D3DMATRIX &Matrix) const;
  void DrawQuad(const std::array<TPVTransformedVertex, 4> &Vertices);

  TFlushState State;
};
