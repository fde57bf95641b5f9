/*
 * Refreshes frame matrices, culls frames by bounding sphere against the view and queues the
 * drawable ones, then draws queued objects and billboards. CollectFrame marks the frames it
 * reaches Valid. EnsureFrameMatrices rebuilds the others from their ancestors when a billboard
 * needs them. A frame's Local applies before its parent's World.
 */
#include "scene/frame.h"

#include "device/texture.h"
#include "device/zq_vexel.h"
#include "scene/rendering_queue.h"
#include "scene/scene.h"

#include <algorithm>
#include <cmath>

namespace {

using Wide = long double;

D3DMATRIX Product(const D3DMATRIX &A, const D3DMATRIX &B) {
  D3DMATRIX result;
  MatrixMultiply(A, B, result);
  return result;
}

// Offset acts in the frame's own space before World. Only Final carries it; children inherit
// World.
D3DMATRIX FinalMatrix(const TPVFrame *Frame) {
  return Frame->HasOffset ? Product(Frame->Offset, Frame->World) : Frame->World;
}

float SphereRadius(const TPVSphere &Sphere) { return Sphere[3]; }

TVector3 SphereCentre(const TPVSphere &Sphere) { return Vec3(Sphere[0], Sphere[1], Sphere[2]); }

// A sphere is outside a side plane of the view when its centre lies more than its radius beyond
// it; Along is the centre's distance ahead of the viewer, Across its offset from the view
// axis, positive away from the plane.
bool InsidePlane(float Along, float Across, Wide Sine, Wide Cosine, float Radius) {
  // The sum is the centre's signed distance from the plane, positive inside. With a 90 degree
  // view, sine = cosine ≈ 0.707, so Along 10, Across −12 and radius 1 give about −1.41, which is
  // below −1, so the sphere is outside.
  return !(Along * Sine + Across * Cosine < -Radius);
}

} // namespace

void AttachFrame(TPVFrame *Child, TPVFrame *Parent) {
  Child->Parent = Parent;
  Child->Ancestors = Parent->Ancestors;
  Child->Ancestors.push_back(Parent);
  Parent->Children.push_back(Child);
}

D3DMATRIX GetFrameMatrix(const TPVFrame *Frame) {
  // Built from Local matrices alone, parent first: with Ancestors [root, A, B] it is Local x
  // B.Local x A.Local. Ancestors with IgnoreLocal add nothing, and Offset is never applied.
  D3DMATRIX matrix = Frame->IgnoreLocal ? MatrixIdentity() : Frame->Local;
  // The root, first of the ancestors, never counts.
  for (std::size_t i = Frame->Ancestors.size(); i-- > 1;) {
    const TPVFrame *ancestor = Frame->Ancestors[i];
    if (!ancestor->IgnoreLocal)
      MatrixMultiply(matrix, ancestor->Local, matrix);
  }
  return matrix;
}

D3DMATRIX GetViewMatrix(const TPVFrame *Camera) {
  return MatrixInverseRigid(GetFrameMatrix(Camera));
}

void UpdateFrameMatrix(TPVFrame *Frame) {
  // Takes the parent's World as it stands; with no parent, World is Local.
  Frame->World = Frame->Parent ? Product(Frame->Local, Frame->Parent->World) : Frame->Local;
  Frame->Final = FinalMatrix(Frame);
  Frame->Valid = true;
}

void EnsureFrameMatrices(TPVFrame *Frame) {
  const auto &ancestors = Frame->Ancestors;
  // Rebuilding starts just after the first valid ancestor counted from the root: with [root, A, B]
  // and A valid, B and then Frame are updated. With none valid it starts at 1, so the root's World
  // is never recomputed.
  const auto firstValid = std::find_if(ancestors.begin(), ancestors.end(),
                                       [](const TPVFrame *ancestor) { return ancestor->Valid; });
  const std::size_t start = firstValid == ancestors.end()
                                ? 1
                                : static_cast<std::size_t>(firstValid - ancestors.begin()) + 1;
  for (std::size_t i = start; i < ancestors.size(); ++i)
    UpdateFrameMatrix(ancestors[i]);
  UpdateFrameMatrix(Frame);
}

void DrawMesh(const TPVMesh *Mesh) {
  IDirect3DDevice9 *device = Mesh->Vexel->Device;
  const TPVVertexBuffer &vertices = Mesh->VertexBuffer;
  const TPVIndexBuffer &indices = Mesh->IndexBuffer;
  device->SetFVF(vertices.FVF);
  device->SetIndices(indices.Buffer);
  device->SetStreamSource(0, vertices.Buffer, 0, vertices.Stride);
  // A chunk limit of 0 would never get through the list.
  const DWORD chunk = std::max<DWORD>(1, Mesh->MaxPrimitives);
  DWORD start = 0;
  // Each pass draws whole triangles, up to chunk of them. With 10 indices and a chunk of 2, it
  // draws 2 triangles from index 0, then 1 from index 6, and the tenth index goes unused.
  while (start + 2 < indices.IndexCount) {
    const DWORD triangles = std::min((indices.IndexCount - start) / 3, chunk);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertices.VertexCount, start, triangles);
    start += 3 * triangles;
  }
}

void TPVScene::CollectFrame(TPVFrame *Frame, const D3DMATRIX &ParentMatrix) {
  Frame->Valid = false;
  BYTE visibility = Frame->Visibility;
  if (Frame->OnCull) {
    Frame->OnCull(Frame, this, Vexel, visibility);
  } else if (visibility != PVHiddenWithSubtree && Frame->Cull &&
             !IsSphereVisible(Product(Frame->Local, ParentMatrix), Frame->BoundingSphere, FarZ)) {
    visibility = PVHiddenWithSubtree;
  }
  if (visibility == PVHiddenWithSubtree)
    return;
  // A leaf with nothing to draw returns before its matrices are set, so it stays invalid.
  if (Frame->Children.empty() && (visibility == PVChildrenOnly || (!Frame->Mesh && !Frame->OnDraw)))
    return;

  Frame->World = Frame->IgnoreLocal ? ParentMatrix : Product(Frame->Local, ParentMatrix);
  Frame->Final = FinalMatrix(Frame);
  Frame->Valid = true;

  if (visibility == PVShown) {
    bool queued = false;
    // A mesh frame without a cull event is tested again against the mesh's own sphere. An OnDraw
    // frame without a mesh is queued only if it also has OnDepth. A mesh frame with a cull event
    // is queued only if it has OnDraw.
    if (Frame->Mesh && !Frame->OnCull)
      queued = IsSphereVisible(Frame->World, Frame->Mesh->Sphere, FarZ);
    else if (Frame->OnDraw && (Frame->Mesh || Frame->OnDepth))
      queued = true;
    // A frame whose blend mode is not in the table is not drawn.
    if (queued && HasBlendMode(Frame->BlendMode))
      (BlendModes[Frame->BlendMode].Sorted ? SortedQueue : OpaqueQueue)->AddObject(Frame);
  }
  for (TPVFrame *child : Frame->Children)
    CollectFrame(child, Frame->World);
}

bool TPVScene::IsSphereVisible(const D3DMATRIX &Matrix, const TPVSphere &Sphere, float FarZ) {
  const float radius = SphereRadius(Sphere);
  if (!(radius > 0))
    return false;
  const TVector3 centre = Vec3TransformCoord(SphereCentre(Sphere), Product(Matrix, ViewMatrix()));
  // A centre up to one radius behind the viewer, or up to one radius past FarZ, still counts.
  if (centre.Z < -radius || centre.Z > FarZ + radius)
    return false;
  // All four side planes lean by half the vertical field of view.
  const Wide halfAngle = Wide(FieldOfView) / 2;
  const Wide sine = std::sin(halfAngle), cosine = std::cos(halfAngle);
  return InsidePlane(centre.Z, -centre.Y, sine, cosine, radius) &&
         InsidePlane(centre.Z, centre.Y, sine, cosine, radius) &&
         InsidePlane(centre.Z, -centre.X, sine, cosine, radius) &&
         InsidePlane(centre.Z, centre.X, sine, cosine, radius);
}

const D3DMATRIX &TPVRenderingQueue::BillboardMatrix(TPVFrame *Frame) {
  // Kept for the last frame asked for, keyed by pointer only; ApplyOpeningStates clears it by
  // resetting State. World is used, so Offset does not move billboards.
  if (!State.FrameCombinedSet || Frame != State.CombinedFrame) {
    if (!Frame) {
      State.FrameCombined = State.Combined;
    } else {
      if (!Frame->Valid)
        EnsureFrameMatrices(Frame);
      MatrixMultiply(Frame->World, State.Combined, State.FrameCombined);
    }
    State.CombinedFrame = Frame;
    State.FrameCombinedSet = true;
  }
  return State.FrameCombined;
}

float TPVRenderingQueue::ObjectCentreDepth(const TVector3 &Point, const D3DMATRIX &Matrix) const {
  return Vec4Transform(Vec3ToVec4(Point), Matrix).W;
}

float TPVRenderingQueue::ObjectDepth(TPVFrame *Frame) {
  if (Frame->OnDepth) {
    float depth = 0;
    Frame->OnDepth(Frame, Scene, Vexel, depth);
    return depth;
  }
  const TPVMesh *mesh = Frame->Mesh;
  if (!mesh || Frame->DepthMode > 2)
    return 0;
  const D3DMATRIX matrix = Product(Frame->Final, State.Combined);
  const float centre = ObjectCentreDepth(SphereCentre(mesh->Sphere), matrix);
  if (Frame->DepthMode == 0)
    return centre;
  // With the centre at 10 and the corners at w 8 and 14, the half span is 3: mode 1 sorts at 13
  // and is drawn earlier, mode 2 sorts at 7.
  const Wide halfDepth = std::fabs(Wide(ObjectCentreDepth(mesh->BoxMax, matrix)) -
                                   ObjectCentreDepth(mesh->BoxMin, matrix)) /
                         2;
  return static_cast<float>(Frame->DepthMode == 1 ? centre + halfDepth : centre - halfDepth);
}

void TPVRenderingQueue::DrawBillboard(std::int32_t i) {
  TPVBillboardItem &item = Billboards[i];
  ApplyFilter(item.LinearFilter);
  ApplyDrawStates(item.BlendMode, item.Texture, false, false, 0, D3DFILL_SOLID);
  TVector4 placed =
      State.Sorted ? item.Position : Vec4Transform(item.Position, BillboardMatrix(item.Frame));
  if (!(placed.W > 0))
    return;
  // X, Y and Z are divided by w, and W becomes 1/w, which serves as RHW.
  Vec4Homogenize(placed, placed);
  for (int corner = 0; corner < 4; ++corner) {
    const TPVVertex &source = item.Vertices[corner];
    TPVTransformedVertex &vertex = State.Buffer[corner];
    if (item.Scaled) {
      // Scaled corners shrink with distance: a half width of 400 and w of 10 give W 0.1 and a
      // scale of 40, so an offset of 0.5 lands 20 pixels out.
      const Wide scale = Wide(State.HalfViewportWidth) * placed.W;
      vertex.X = static_cast<float>(source.X * scale + placed.X);
      vertex.Y = static_cast<float>(source.Y * scale + placed.Y);
    } else {
      vertex.X = placed.X + source.X;
      vertex.Y = placed.Y + source.Y;
    }
    vertex.Z = placed.Z;
    vertex.RHW = placed.W;
    vertex.Diffuse = source.Color;
    vertex.Specular = 0;
    vertex.U = source.U;
    vertex.V = source.V;
  }
  DrawQuad(State.Buffer);
}

void TPVRenderingQueue::DrawObject(std::int32_t i) {
  TPVFrame *frame = Objects[i];
  // Objects draw with the device's own filters.
  if (State.FiltersSaved) {
    RestoreFilters();
    State.FiltersSaved = false;
  }
  ApplyDrawStates(frame->BlendMode, frame->Texture, frame->Specular, frame->Lighting, frame->Wrap,
                  frame->FillMode);
  IDirect3DDevice9 *device = Device();
  device->SetTransform(D3DTS_WORLD, &frame->Final);
  device->SetMaterial(&frame->Material);
  if (frame->OnDraw) {
    frame->OnDraw(frame, Scene, Vexel);
    // Rebinds State.Texture so the device matches what ApplyDrawStates compares against.
    device->SetTexture(0, State.Texture ? State.Texture->Texture : nullptr);
  } else if (frame->Mesh) {
    DrawMesh(frame->Mesh);
  }
}
