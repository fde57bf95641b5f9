// Draw and lock calls that name more than their buffers, textures or arrays hold are refused
// before anything is read or written; the calls that just fit still draw.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "tests/d3d9/device_fixture.h"

namespace {

using d3d9_test::DeviceFixture;
using d3d9_test::kSpriteFvf;
using d3d9_test::SpriteVertex;

// Every case draws into an 8 x 8 target.
constexpr UINT kSize = 8;
constexpr UINT kStride = sizeof(SpriteVertex);
// A distinct clear colour: any white triangle that reaches the target changes a pixel.
constexpr D3DCOLOR kCleared = 0xFF102030;

// Lock(0, 0) locks the whole buffer, so length must not exceed the buffer's size.
void Copy(const void *data, UINT length, auto *buffer) {
  void *bytes = nullptr;
  buffer->Lock(0, 0, &bytes, 0);
  std::memcpy(bytes, data, length);
  buffer->Unlock();
}

// Six vertices that cover the target as a triangle list, in a vertex buffer and (for the calls
// from the caller's memory) in an array, and an index buffer of `indices`.
struct Scene {
  // The default indices draw the six vertices in order. The two triangles cover the whole target
  // in white at depth 0.
  explicit Scene(std::vector<WORD> indices = {0, 1, 2, 3, 4, 5}) : f(kSize, kSize) {
    const float s = float(kSize);
    vertices = {{0, 0, 0, 0.5f, 0xFFFFFFFF, 0, 0, 0}, {s, 0, 0, 0.5f, 0xFFFFFFFF, 0, 0, 0},
                {0, s, 0, 0.5f, 0xFFFFFFFF, 0, 0, 0}, {0, s, 0, 0.5f, 0xFFFFFFFF, 0, 0, 0},
                {s, 0, 0, 0.5f, 0xFFFFFFFF, 0, 0, 0}, {s, s, 0, 0.5f, 0xFFFFFFFF, 0, 0, 0}};
    const UINT vertexBytes = UINT(vertices.size() * kStride);
    const UINT indexBytes = UINT(indices.size() * sizeof(WORD));
    f.device->CreateVertexBuffer(vertexBytes, 0, kSpriteFvf, D3DPOOL_MANAGED, &vertexBuffer,
                                 nullptr);
    f.device->CreateIndexBuffer(indexBytes, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indexBuffer,
                                nullptr);
    Copy(vertices.data(), vertexBytes, vertexBuffer);
    Copy(indices.data(), indexBytes, indexBuffer);
    f.device->SetFVF(kSpriteFvf);
    f.device->SetStreamSource(0, vertexBuffer, 0, kStride);
    f.device->SetIndices(indexBuffer);
    // The target is cleared last, so TargetUntouched compares against this colour alone.
    f.device->Clear(0, nullptr, D3DCLEAR_TARGET, kCleared, 1, 0);
  }
  ~Scene() {
    // The buffers are unbound from the device before they are released.
    f.device->SetStreamSource(0, nullptr, 0, 0);
    f.device->SetIndices(nullptr);
    vertexBuffer->Release();
    indexBuffer->Release();
  }
  // A draw that is accepted covers pixels, so any changed pixel means something was drawn.
  bool TargetUntouched() {
    for (D3DCOLOR pixel : f.ReadBackBuffer())
      if (pixel != kCleared)
        return false;
    return true;
  }

  DeviceFixture f;
  std::vector<SpriteVertex> vertices;
  IDirect3DVertexBuffer9 *vertexBuffer = nullptr;
  IDirect3DIndexBuffer9 *indexBuffer = nullptr;
};

struct DrawCase {
  const char *name;
  HRESULT expected;
  std::function<HRESULT(Scene &)> draw;
  // Cases that omit indices get the same six as Scene's default.
  std::vector<WORD> indices = {0, 1, 2, 3, 4, 5};
};

HRESULT FromArray(Scene &s, D3DPRIMITIVETYPE type, UINT primitives, UINT stride = kStride) {
  return s.f.device->DrawPrimitiveUP(type, primitives, s.vertices.data(), stride);
}

// Rebinding with an offset shrinks what the draw can reach: an offset of one stride leaves five of
// the six vertices.
HRESULT FromStream(Scene &s, UINT offset, UINT stride, UINT start, UINT primitives) {
  s.f.device->SetStreamSource(0, s.vertexBuffer, offset, stride);
  return s.f.device->DrawPrimitive(D3DPT_TRIANGLELIST, start, primitives);
}

// Each index plus base must land within the six vertices, and minIndex plus vertices must fit in
// the buffer.
HRESULT Indexed(Scene &s, INT base, UINT minIndex, UINT vertices, UINT start, UINT primitives) {
  return s.f.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, base, minIndex, vertices, start,
                                          primitives);
}

// Counts whose vertex count wraps to a few (0x55555556 triangles "take" 2 vertices in 32 bits),
// counts past the caps' MaxPrimitiveCount, strides past MaxStreamStride, ranges past a buffer's
// end: each is refused and the target keeps its clear, also on the way that reads the caller's
// memory, where a wrong count would read far past the six vertices.
TEST(CallChecks, RefuseDrawsBeyondWhatTheyAreGiven) {
  // The wrapped counts: 0x55555556 * 3 = 0x100000002, which is 2 in 32 bits; a strip of 0xFFFFFFFF
  // needs 0xFFFFFFFF + 2 vertices, which is 1; a fan of 0xFFFFFFFE needs 0xFFFFFFFE + 2, which is
  // 0. Start 4 with one triangle needs vertices 4 to 6, one past the six. Base 4 turns indices 0-2
  // into 4-6, and base -1 turns index 0 into -1.
  const DrawCase cases[] = {
      {"list from memory, all six", D3D_OK,
       [](Scene &s) { return FromArray(s, D3DPT_TRIANGLELIST, 2); }},
      {"list whose vertex count wraps to 2", D3DERR_INVALIDCALL,
       [](Scene &s) { return FromArray(s, D3DPT_TRIANGLELIST, 0x55555556); }},
      {"strip whose vertex count wraps to 1", D3DERR_INVALIDCALL,
       [](Scene &s) { return FromArray(s, D3DPT_TRIANGLESTRIP, 0xFFFFFFFF); }},
      {"fan whose vertex count wraps to 0", D3DERR_INVALIDCALL,
       [](Scene &s) { return FromArray(s, D3DPT_TRIANGLEFAN, 0xFFFFFFFE); }},
      {"more primitives than the caps allow", D3DERR_INVALIDCALL,
       [](Scene &s) { return FromArray(s, D3DPT_TRIANGLESTRIP, 0x100000); }},
      {"a stride past the caps' largest", D3DERR_INVALIDCALL,
       [](Scene &s) { return FromArray(s, D3DPT_TRIANGLELIST, 1, 0x40000000); }},
      {"no vertices", D3DERR_INVALIDCALL,
       [](Scene &s) {
         // A null vertex pointer is refused even with a valid count.
         return s.f.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, kStride);
       }},

      {"stream, the last three", D3D_OK, [](Scene &s) { return FromStream(s, 0, kStride, 3, 1); }},
      {"stream, one vertex past the end", D3DERR_INVALIDCALL,
       [](Scene &s) { return FromStream(s, 0, kStride, 4, 1); }},
      {"stream, the first vertex past the end", D3DERR_INVALIDCALL,
       [](Scene &s) { return FromStream(s, 0, kStride, 7, 0); }},
      {"stream, a start that wraps the range", D3DERR_INVALIDCALL,
       [](Scene &s) { return FromStream(s, 0, kStride, 0xFFFFFFFF, 1); }},
      {"stream, a count that wraps", D3DERR_INVALIDCALL,
       [](Scene &s) { return FromStream(s, 0, kStride, 0, 0x55555556); }},
      {"stream, an offset that leaves five vertices", D3DERR_INVALIDCALL,
       [](Scene &s) { return FromStream(s, kStride, kStride, 3, 1); }},
      {"stream, an offset past the buffer", D3DERR_INVALIDCALL,
       [](Scene &s) { return FromStream(s, 100000, kStride, 0, 1); }},
      {"stream, a stride past the caps' largest", D3DERR_INVALIDCALL,
       [](Scene &s) { return FromStream(s, 0, 0x40000000, 0, 1); }},

      {"indexed, all six", D3D_OK, [](Scene &s) { return Indexed(s, 0, 0, 6, 0, 2); }},
      {"indexed, the last three with a base",
       D3D_OK,
       [](Scene &s) { return Indexed(s, 3, 0, 3, 0, 1); },
       {0, 1, 2}},
      {"indexed, one index past the index buffer", D3DERR_INVALIDCALL,
       [](Scene &s) { return Indexed(s, 0, 0, 6, 4, 1); }},
      {"indexed, a start that wraps the range", D3DERR_INVALIDCALL,
       [](Scene &s) { return Indexed(s, 0, 0, 6, 0xFFFFFFFF, 1); }},
      {"indexed, a count that wraps", D3DERR_INVALIDCALL,
       [](Scene &s) { return Indexed(s, 0, 0, 6, 0, 0x55555556); }},
      {"indexed, an index past the vertices",
       D3DERR_INVALIDCALL,
       [](Scene &s) { return Indexed(s, 0, 0, 6, 0, 1); },
       {0, 1, 6}},
      {"indexed, a base that puts an index past the vertices",
       D3DERR_INVALIDCALL,
       [](Scene &s) { return Indexed(s, 4, 0, 2, 0, 1); },
       {0, 1, 2}},
      {"indexed, a base that puts an index before the first",
       D3DERR_INVALIDCALL,
       [](Scene &s) { return Indexed(s, -1, 1, 3, 0, 1); },
       {1, 2, 0}},
      {"indexed, a vertex range past the buffer", D3DERR_INVALIDCALL,
       [](Scene &s) { return Indexed(s, 0, 0, 7, 0, 2); }},
      {"indexed, a vertex range that wraps", D3DERR_INVALIDCALL,
       [](Scene &s) { return Indexed(s, 1, 0xFFFFFFFF, 6, 0, 1); }},
  };
  for (const DrawCase &c : cases) {
    // Each case gets a fresh device and buffers built from its own indices, so one case cannot
    // affect the next.
    Scene s(c.indices);
    EXPECT_EQ(c.draw(s), c.expected) << c.name;
    // A draw that is accepted must change the target, and a refused one must leave it cleared.
    EXPECT_EQ(s.TargetUntouched(), c.expected != D3D_OK) << c.name;
  }
}

struct LockCase {
  const char *name;
  RECT rect;
};

// Rectangles outside a texture level or the back buffer, or turned inside out, are refused, and
// leave nothing locked: the whole surface locks after them.
TEST(CallChecks, RefuseLocksOutsideTheSurface) {
  // The surfaces are 8 x 8, and right and bottom may equal 8 but not exceed it. The far-out
  // rectangle lies near INT_MAX, where width and offset sums could overflow.
  const LockCase refused[] = {{"past the right", {4, 0, 9, 8}},
                              {"past the bottom", {0, 4, 8, 9}},
                              {"before the left", {-1, 0, 4, 4}},
                              {"above the top", {0, -1, 4, 4}},
                              {"right before left", {5, 0, 4, 4}},
                              {"bottom above top", {0, 5, 4, 4}},
                              {"far out", {0x7FFFFFF0, 0x7FFFFFF0, 0x7FFFFFFF, 0x7FFFFFFF}}};
  DeviceFixture f(kSize, kSize);
  IDirect3DTexture9 *texture = f.MakeTexture(kSize, kSize, std::vector<D3DCOLOR>(kSize * kSize));
  IDirect3DSurface9 *back = nullptr;
  // The back buffer is tested too, not only textures.
  f.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  IDirect3DSurface9 *level = nullptr;
  texture->GetSurfaceLevel(0, &level);
  for (const LockCase &c : refused) {
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, &c.rect, 0), D3DERR_INVALIDCALL) << c.name;
    EXPECT_EQ(level->LockRect(&locked, &c.rect, 0), D3DERR_INVALIDCALL) << c.name;
    EXPECT_EQ(back->LockRect(&locked, &c.rect, 0), D3DERR_INVALIDCALL) << c.name;
    // A refused lock leaves pBits null.
    EXPECT_EQ(locked.pBits, nullptr) << c.name;
    // A full lock succeeding after each refusal shows that the refused call left nothing locked.
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK) << c.name;
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK) << c.name;
    EXPECT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK) << c.name;
    EXPECT_EQ(back->UnlockRect(), D3D_OK) << c.name;
  }
  level->Release();
  back->Release();
  texture->Release();
}

// Ranges past a vertex or index buffer's end, also where offset + size wraps, are refused; a
// size of 0 locks from the offset to the end.
TEST(CallChecks, RefuseBufferLocksPastTheEnd) {
  struct Range {
    UINT offset, size;
    HRESULT expected;
  };
  // The buffers are 64 bytes. Offset 64 with size 0 is an empty lock at the end. 60 + 5 passes the
  // end, 4 + 0xFFFFFFFF wraps to 3 and 0xFFFFFFFF + 2 wraps to 1, and all three are refused.
  const Range ranges[] = {{0, 0, D3D_OK},
                          {0, 64, D3D_OK},
                          {64, 0, D3D_OK},
                          {60, 4, D3D_OK},
                          {60, 5, D3DERR_INVALIDCALL},
                          {65, 0, D3DERR_INVALIDCALL},
                          {4, 0xFFFFFFFF, D3DERR_INVALIDCALL},
                          {0xFFFFFFFF, 2, D3DERR_INVALIDCALL}};
  DeviceFixture f(kSize, kSize);
  IDirect3DVertexBuffer9 *vertices = nullptr;
  IDirect3DIndexBuffer9 *indices = nullptr;
  f.device->CreateVertexBuffer(64, 0, kSpriteFvf, D3DPOOL_MANAGED, &vertices, nullptr);
  f.device->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr);
  for (const Range &r : ranges) {
    void *data = nullptr;
    EXPECT_EQ(vertices->Lock(r.offset, r.size, &data, 0), r.expected) << r.offset << "+" << r.size;
    // Unlock is called after every case, refused or not.
    vertices->Unlock();
    EXPECT_EQ(indices->Lock(r.offset, r.size, &data, 0), r.expected) << r.offset << "+" << r.size;
    indices->Unlock();
  }
  vertices->Release();
  indices->Release();
}

} // namespace
