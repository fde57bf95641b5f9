// The 3D side of the scene: a tree of frames placed by matrices, drawn from meshes through the
// device's own transform pipeline, and the helpers that keep the frames' matrices up to date.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "scene/math_pack.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TZQVexel;
class TZQTexture;
class TPVScene;
struct TPVFrame;

// Centre X, Y, Z and radius.
using TPVSphere = std::array<float, 4>;

struct TPVVertexBuffer {
  IDirect3DVertexBuffer9 *Buffer = nullptr; // not owned
  DWORD Stride = 0;
  DWORD VertexCount = 0;
  DWORD FVF = 0;
};

struct TPVIndexBuffer {
  IDirect3DIndexBuffer9 *Buffer = nullptr; // not owned
  DWORD IndexCount = 0;
};

// An indexed triangle list, drawn in chunks of at most MaxPrimitives triangles.
struct TPVMesh {
  TZQVexel *Vexel = nullptr; // not owned
  TPVVertexBuffer VertexBuffer;
  TPVIndexBuffer IndexBuffer;
  TVector3 BoxMin;
  TVector3 BoxMax;
  TPVSphere Sphere{};
  DWORD MaxPrimitives = 1;
};

using TPVFrameDrawEvent = std::function<void(TPVFrame *Frame, TPVScene *Scene, TZQVexel *Vexel)>;
using TPVFrameDepthEvent =
    std::function<void(TPVFrame *Frame, TPVScene *Scene, TZQVexel *Vexel, float &Depth)>;
using TPVFrameCullEvent =
    std::function<void(TPVFrame *Frame, TPVScene *Scene, TZQVexel *Vexel, BYTE &Visibility)>;

// Visibility values of a frame.
constexpr BYTE PVShown = 0;
constexpr BYTE PVHiddenWithSubtree = 1;
constexpr BYTE PVChildrenOnly = 2;

struct TPVFrame {
  D3DMATRIX Local = MatrixIdentity();
  D3DMATRIX Offset = MatrixIdentity(); // applied to the frame's own drawing when HasOffset
  TZQTexture *Texture = nullptr;       // not owned
  std::vector<TPVFrame *> Ancestors;   // root first, parent last
  std::vector<TPVFrame *> Children;
  TPVFrame *Parent = nullptr;
  BYTE Visibility = PVShown;
  bool HasOffset = false;
  bool IgnoreLocal = false;
  bool Valid = false;
  D3DMATRIX World = MatrixIdentity();
  D3DMATRIX Final = MatrixIdentity();
  bool Cull = false;
  TPVMesh *Mesh = nullptr; // not owned
  D3DMATERIAL9 Material{};
  std::int32_t BlendMode = 0;
  bool Lighting = true;
  bool Specular = false;
  DWORD Wrap = 0;
  D3DFILLMODE FillMode = D3DFILL_SOLID;
  TPVFrameDrawEvent OnDraw;
  TPVFrameDepthEvent OnDepth;
  TPVFrameCullEvent OnCull;
  TPVSphere BoundingSphere{};
  BYTE DepthMode = 0; // sort key from the mesh sphere's centre (0), far side (1), near side (2)
};

// Makes Child the last child of Parent and fills its Parent and Ancestors.
void AttachFrame(TPVFrame *Child, TPVFrame *Parent);
D3DMATRIX GetFrameMatrix(const TPVFrame *Frame);
D3DMATRIX GetViewMatrix(const TPVFrame *Camera);
// Needs a parent.
void UpdateFrameMatrix(TPVFrame *Frame);
void EnsureFrameMatrices(TPVFrame *Frame);
void DrawMesh(const TPVMesh *Mesh);
