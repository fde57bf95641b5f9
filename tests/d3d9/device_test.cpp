/*
 * Checks the Direct3D 9 device layer against exact behaviour: the reference counts its objects
 * return, how the device outlives the handles released on it, the error codes and null outputs of
 * calls it refuses, the default render, stage and sampler states, the lost-device switch in the
 * adapter settings, the scene rules for drawing, the clipping of clears, and the call trace with
 * state names. Most tests use DeviceFixture, which hands over a device already inside a scene. The
 * first two tests create their device by hand, so every count along the way is visible.
 */
#include <gtest/gtest.h>

#include "platform/d3d9/call_trace.h"
#include "tests/d3d9/device_fixture.h"

namespace {

using d3d9_test::DeviceFixture;

// The counts that the device layer checks after every release.
TEST(Device, CountsReferencesExactly) {
  // Each object made here is released down to zero, so nothing is left held for the tests that
  // follow.
  IDirect3D9 *d3d = Direct3DCreate9(31);
  D3DPRESENT_PARAMETERS p = d3d9_test::WindowedParameters(64, 48, D3DFMT_D16);
  IDirect3DDevice9 *device = nullptr;
  ASSERT_EQ(
      d3d->CreateDevice(0, D3DDEVTYPE_HAL, 0, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
      D3D_OK);
  EXPECT_EQ(d3d->AddRef(), 3u) << "ours, one more, and the device's";
  EXPECT_EQ(d3d->Release(), 2u);

  IDirect3DSurface9 *back = nullptr, *depth = nullptr;
  // Getting the back buffer and the depth surface adds references that are dropped again below.
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
  IDirect3DTexture9 *texture = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  device->SetTexture(0, texture);
  EXPECT_EQ(texture->Release(), 1u) << "the stage still holds it";
  EXPECT_EQ(texture->AddRef(), 2u);
  // After the AddRef the stage and this test hold one reference each. Unbinding leaves only this
  // test's, and GetSurfaceLevel adds one for the level, so the next Release reports 1.
  device->SetTexture(0, nullptr);
  IDirect3DSurface9 *level = nullptr;
  texture->GetSurfaceLevel(0, &level);
  EXPECT_EQ(texture->Release(), 1u) << "the level surface holds its texture";
  EXPECT_EQ(level->Release(), 0u);

  // A surface the device owns counts only the references handed out: one get and one release reach
  // zero while the device still keeps the surface.
  EXPECT_EQ(depth->Release(), 0u);
  EXPECT_EQ(back->Release(), 0u);
  EXPECT_EQ(back->Release(), 0u) << "an extra release of a device surface changes nothing";
  // The device reaches zero only once every surface and texture it handed out has been released.
  // Releasing it also drops its hold on the Direct3D object, whose last release then reports zero.
  EXPECT_EQ(device->Release(), 0u);
  EXPECT_EQ(d3d->Release(), 0u);
}

TEST(Device, StaysWhileItsObjectsAreHeld) {
  IDirect3D9 *d3d = Direct3DCreate9(31);
  // Parameters set by hand rather than by WindowedParameters, for the reference device type with
  // software vertex processing instead of HAL with hardware.
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = p.BackBufferHeight = 4;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  IDirect3DDevice9 *device = nullptr;
  d3d->CreateDevice(0, D3DDEVTYPE_REF, 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device);
  IDirect3DSurface9 *back = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  IDirect3DTexture9 *texture = nullptr;
  device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
  EXPECT_EQ(device->Release(), 2u) << "a back buffer and a texture are still held";
  // The device has not gone yet and still holds the Direct3D object, so this release leaves 1.
  EXPECT_EQ(d3d->Release(), 1u);
  EXPECT_EQ(texture->Release(), 0u);
  // Releasing the last held object brings every count down without any further release of the
  // device.
  EXPECT_EQ(back->Release(), 0u);
}

TEST(Device, RefusesBackBuffersOutOfRangeWithNull) {
  DeviceFixture f(4, 4);
  // A non-null sentinel, so the checks below can tell that the refused call wrote null rather than
  // leaving the pointer alone.
  IDirect3DSurface9 *surface = reinterpret_cast<IDirect3DSurface9 *>(1);
  // The swap chain has a single back buffer, so index 1 is out of range.
  EXPECT_EQ(f.device->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &surface), D3DERR_INVALIDCALL);
  EXPECT_EQ(surface, nullptr);
  // The fixture was made without a depth buffer, so there is no depth surface to return.
  EXPECT_EQ(f.device->GetDepthStencilSurface(&surface), D3DERR_NOTFOUND);
  EXPECT_EQ(surface, nullptr);
}

TEST(Device, StartsWithTheDirect3DDefaults) {
  struct Case {
    D3DRENDERSTATETYPE state;
    DWORD withoutDepth;
    DWORD withDepth;
  };
  // Only D3DRS_ZENABLE differs between the two devices: it follows whether the device has an
  // automatic depth buffer.
  const Case renderStates[] = {{D3DRS_ZENABLE, D3DZB_FALSE, D3DZB_TRUE},
                               {D3DRS_ZWRITEENABLE, TRUE, TRUE},
                               {D3DRS_ZFUNC, D3DCMP_LESSEQUAL, D3DCMP_LESSEQUAL},
                               {D3DRS_ALPHABLENDENABLE, FALSE, FALSE},
                               {D3DRS_SRCBLEND, D3DBLEND_ONE, D3DBLEND_ONE},
                               {D3DRS_DESTBLEND, D3DBLEND_ZERO, D3DBLEND_ZERO},
                               {D3DRS_BLENDOP, D3DBLENDOP_ADD, D3DBLENDOP_ADD},
                               {D3DRS_ALPHATESTENABLE, FALSE, FALSE},
                               {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS, D3DCMP_ALWAYS},
                               {D3DRS_ALPHAREF, 0, 0},
                               {D3DRS_CULLMODE, D3DCULL_CCW, D3DCULL_CCW},
                               {D3DRS_FILLMODE, D3DFILL_SOLID, D3DFILL_SOLID},
                               {D3DRS_LIGHTING, TRUE, TRUE},
                               {D3DRS_SPECULARENABLE, FALSE, FALSE},
                               {D3DRS_WRAP0, 0, 0},
                               {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF, 0xFFFFFFFF}};
  DeviceFixture plain(4, 4), withDepth(4, 4, true);
  for (const Case &c : renderStates) {
    // 7777 matches no expected value, so a getter that writes nothing fails the check.
    DWORD value = 7777;
    plain.device->GetRenderState(c.state, &value);
    EXPECT_EQ(value, c.withoutDepth) << "render state " << c.state;
    withDepth.device->GetRenderState(c.state, &value);
    EXPECT_EQ(value, c.withDepth) << "render state " << c.state;
  }
  struct StageCase {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
  };
  // Stage 0 starts by modulating the texture with the current colour, while later stages start
  // disabled. Each stage's texture coordinate index defaults to its own number, as stage 3 shows.
  const StageCase stages[] = {{0, D3DTSS_COLOROP, D3DTOP_MODULATE},
                              {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
                              {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
                              {0, D3DTSS_COLORARG2, D3DTA_CURRENT},
                              {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
                              {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
                              {3, D3DTSS_TEXCOORDINDEX, 3}};
  for (const StageCase &c : stages) {
    DWORD value = 7777;
    plain.device->GetTextureStageState(c.stage, c.type, &value);
    EXPECT_EQ(value, c.value) << "stage " << c.stage << " state " << c.type;
  }
  const std::pair<D3DSAMPLERSTATETYPE, DWORD> samplers[] = {{D3DSAMP_MAGFILTER, D3DTEXF_POINT},
                                                            {D3DSAMP_MINFILTER, D3DTEXF_POINT},
                                                            {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
                                                            {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
                                                            {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP}};
  for (auto [type, expected] : samplers) {
    DWORD value = 7777;
    plain.device->GetSamplerState(0, type, &value);
    EXPECT_EQ(value, expected) << "sampler state " << type;
  }
  // The viewport covers the whole 4x4 back buffer with a depth range of 0 to 1. The projection
  // starts as the identity, checked by one diagonal and one off-diagonal element.
  D3DVIEWPORT9 viewport;
  plain.device->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, 4u);
  EXPECT_EQ(viewport.MaxZ, 1.0f);
  D3DMATRIX projection;
  plain.device->GetTransform(D3DTS_PROJECTION, &projection);
  EXPECT_EQ(projection._11, 1.0f);
  EXPECT_EQ(projection._34, 0.0f);
}

TEST(Device, ReportsALostDeviceWhileTheSwitchSaysSo) {
  DeviceFixture f(4, 4);
  EXPECT_EQ(f.device->TestCooperativeLevel(), D3D_OK);
  // This switch decides what TestCooperativeLevel and Present return. The fixture puts the
  // settings back when it goes.
  d3d9::Settings().cooperativeLevel = D3DERR_DEVICELOST;
  EXPECT_EQ(f.device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  // Present is called outside a scene, so the scene the fixture opened is ended first and reopened
  // afterwards.
  f.device->EndScene();
  EXPECT_EQ(f.device->Present(nullptr, nullptr, 0, nullptr), D3DERR_DEVICELOST);
  f.device->BeginScene();
}

TEST(Device, DrawsOnlyInsideAScene) {
  DeviceFixture f(4, 4);
  EXPECT_EQ(f.device->BeginScene(), D3DERR_INVALIDCALL) << "the fixture began one";
  EXPECT_EQ(f.device->EndScene(), D3D_OK);
  d3d9_test::SpriteVertex quad[4] = {};
  f.device->SetFVF(d3d9_test::kSpriteFvf);
  // With no scene open, drawing is refused even though the vertices and FVF are valid.
  EXPECT_EQ(f.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]),
            D3DERR_INVALIDCALL);
  // Ending a scene that is not open is refused as well.
  EXPECT_EQ(f.device->EndScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(f.device->BeginScene(), D3D_OK);
  EXPECT_EQ(f.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
  // kSpriteFvf needs 32 bytes per vertex (four position floats, two colours, one pair of texture
  // coordinates), so a 16-byte stride is refused.
  EXPECT_EQ(f.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 16), D3DERR_INVALIDCALL)
      << "a stride shorter than the vertex format";
}

TEST(Device, ClearsTheViewportAndTheGivenRectanglesOnly) {
  DeviceFixture f(6, 4);
  f.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000001, 1, 0);
  // On the 6x4 target, the first clear fills all 24 pixels with 1. This rectangle is clipped to
  // columns 0-1 of rows 1-3, which get 2. The viewport below, at x 4 with width 2 and height 2,
  // limits the last clear to columns 4-5 of rows 0-1, which get 3.
  D3DRECT rect = {-5, 1, 2, 9};
  f.device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF000002, 1, 0);
  D3DVIEWPORT9 viewport = {4, 0, 2, 2, 0, 1};
  f.device->SetViewport(&viewport);
  f.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000003, 1, 0);
  std::vector<D3DCOLOR> expected = {1, 1, 1, 1, 3, 3, 2, 2, 1, 1, 3, 3,
                                    2, 2, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1};
  // The clear colours carry full alpha, so the small expected numbers get it too.
  for (D3DCOLOR &c : expected)
    c |= 0xFF000000u;
  EXPECT_EQ(f.ReadBackBuffer(), expected);
  EXPECT_EQ(f.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0), D3DERR_INVALIDCALL)
      << "no depth buffer";
  // 4 + 3 = 7 columns do not fit a back buffer 6 wide.
  viewport = {4, 0, 3, 2, 0, 1};
  EXPECT_EQ(f.device->SetViewport(&viewport), D3DERR_INVALIDCALL) << "beyond the back buffer";
}

TEST(Device, TracesStatesWithTheirNames) {
  DeviceFixture f(4, 4);
  // The texture is made before tracing starts, so its creation stays out of the trace.
  IDirect3DTexture9 *texture = f.MakeTexture(1, 1, {0xFFFFFFFF});
  // Getters are traced with their arguments only. Setters print names for state types and plain
  // numbers for values, so D3DTEXF_POINT shows as 1 and D3DTOP_MODULATE as 4.
  d3d9::StartTrace();
  DWORD filter;
  f.device->GetSamplerState(0, D3DSAMP_MAGFILTER, &filter);
  f.device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  f.device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  f.device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  // The texture shows as texture#1 rather than as a pointer value.
  f.device->SetTexture(0, texture);
  f.device->SetTexture(0, nullptr);
  // DrawQuad makes two traced calls: SetFVF with kSpriteFvf, which is 0x1C4 from XYZRHW, DIFFUSE,
  // SPECULAR and TEX1, and a strip of two triangles with the 32-byte stride of SpriteVertex.
  f.DrawQuad(0, 0, 1, 1, 0xFFFFFFFF);
  D3DMATRIX m;
  f.device->GetTransform(D3DTS_PROJECTION, &m);
  // Release is traced with the interface name and the count it returns.
  texture->Release();
  EXPECT_EQ(d3d9::TakeTrace(), (std::vector<std::string>{
                                   "GetSamplerState(0, D3DSAMP_MAGFILTER)",
                                   "SetSamplerState(0, D3DSAMP_MINFILTER, 1)",
                                   "SetRenderState(D3DRS_ALPHABLENDENABLE, 1)",
                                   "SetTextureStageState(0, D3DTSS_ALPHAOP, 4)",
                                   "SetTexture(0, texture#1)",
                                   "SetTexture(0, null)",
                                   "SetFVF(0x1C4)",
                                   "DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 32)",
                                   "GetTransform(D3DTS_PROJECTION)",
                                   "Release(IDirect3DTexture9) = 0",
                               }));
}

} // namespace
