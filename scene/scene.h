// The sprite scene: the library's drawing front for one device component. Each frame its user
// clears the target through it, queues textured quads with a blend mode, and renders; the scene
// then flushes its opaque, sorted and overlay queues in that order.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/vcl/component.h"
#include "scene/math_pack.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TZQVexel;
class TZQTexture;
class TPVRenderingQueue;
struct TPVFrame;

// One corner of a queued quad, as an offset in pixels from the sprite's position.
struct TPVVertex {
  float X = 0;
  float Y = 0;
  D3DCOLOR Color = 0;
  float U = 0;
  float V = 0;
};

// One row of a scene's blend-mode table.
struct TPVBlendMode {
  bool Sorted = false;
  bool AlphaTest = false;
  D3DCMPFUNC AlphaFunc = D3DCMP_ALWAYS;
  bool AlphaBlend = false;
  D3DBLEND SrcBlend = D3DBLEND_SRCALPHA;
  D3DBLEND DestBlend = D3DBLEND_INVSRCALPHA;
  D3DBLENDOP BlendOp = D3DBLENDOP_ADD;
};

TPVVertex PVVertex(float X, float Y, D3DCOLOR Color, float U, float V);
TPVBlendMode PVBlendMode(bool Sorted, bool AlphaTest, D3DCMPFUNC AlphaFunc, bool AlphaBlend,
                         D3DBLEND SrcBlend, D3DBLEND DestBlend, D3DBLENDOP BlendOp);

// Marks of render and texture-stage states; the library creates and resets it with the scene.
class TPVStateRestorer {
public:
  static constexpr int StageCount = 8;

  explicit TPVStateRestorer(TZQVexel *Vexel);
  void Reset();

  TZQVexel *Vexel; // not owned
  std::bitset<256> RenderStateMarks;
  std::uint32_t RenderStateCount = 0;
  std::array<std::bitset<256>, StageCount> StageStateMarks;
  std::array<std::uint32_t, StageCount> StageStateCounts{};
};

class TPVScene : public TObject {
public:
  // Vexel's device must exist: creation sets the viewport and projection on it at once.
  TPVScene(TZQVexel *Vexel, const std::string &Name);
  ~TPVScene() override;
  TPVScene(const TPVScene &) = delete;
  TPVScene &operator=(const TPVScene &) = delete;

  void Clear(DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil);
  // Exactly four corners are taken from Vertices, in strip order. Texture must live until the
  // next render. A sprite whose blend mode is not in the table is not queued.
  void AddSprite(const TVector2 &Position, std::span<const TPVVertex> Vertices, TZQTexture *Texture,
                 std::int32_t BlendMode, bool LinearFilter, bool Overlay, float Z);
  // Draws and empties every queue; called between the device's BeginScene and EndScene.
  void Render(TPVFrame *Root);
  void SetProjection(float FieldOfView, float Aspect, float NearZ, float FarZ);
  void SetViewport(DWORD Left, DWORD Top, DWORD Right, DWORD Bottom);
  std::int32_t AddBlendMode(const TPVBlendMode &Mode);
  bool HasBlendMode(std::int32_t Index) const;
  void CheckBlendOpCaps();
  // The rebuild callback in the device component's registry.
  void RestoreDeviceState();

  void CollectFrame(TPVFrame *Frame, const D3DMATRIX &ParentMatrix);
  bool IsSphereVisible(const D3DMATRIX &Matrix, const std::array<float, 4> &Sphere, float FarZ);

  std::unique_ptr<TPVStateRestorer> Restorer;
  TPVFrame *Camera = nullptr; // not owned; nil means the identity view
  TZQVexel *Vexel;            // not owned
  std::int32_t ID = 0;
  std::string Name;
  D3DMATRIX Projection{};
  D3DMATRIX ScreenMatrix{};
  D3DVIEWPORT9 Viewport{};
  float FieldOfView = 0;
  float HalfAngleX = 0;
  float Aspect = 0;
  float NearZ = 0;
  float FarZ = 0;
  std::unique_ptr<TPVRenderingQueue> OverlayQueue;
  std::unique_ptr<TPVRenderingQueue> OpaqueQueue;
  std::unique_ptr<TPVRenderingQueue> SortedQueue;
  bool BlendOpCaps = false;
  bool SortTransparent = true;
  std::vector<TPVBlendMode> BlendModes;

private:
  IDirect3DDevice9 *Device() const;
  D3DMATRIX ViewMatrix() const;
};
