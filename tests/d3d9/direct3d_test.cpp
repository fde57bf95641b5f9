/*
 * Checks the Direct3D object against switches in the adapter settings: whether it can be created
 * at all, the capability bits and results it reports, the formats it accepts, and how CreateDevice
 * fills in windowed parameters from the desktop mode and the window's client size. It also checks
 * how a full-screen device takes the display mode, shows presented pixels and gives the mode back
 * on release, and the order of traced calls. Tests change d3d9::Settings() directly, and the
 * fixture resets them after each test. Windows are RecordingSurface objects registered under
 * kWindow and unregistered at the end of each test that uses one.
 */
#include <gtest/gtest.h>

#include "platform/d3d9/adapter_settings.h"
#include "platform/d3d9/call_trace.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/window_surface.h"

namespace {

class Direct3DTest : public testing::Test {
protected:
  // Resetting in TearDown keeps a switch set by one test from reaching the next, even when a
  // failed ASSERT ends a test early.
  void TearDown() override { d3d9::ResetAdapterSettings(); }
};

// A window that records what the device asks of it.
class RecordingSurface : public win32::WindowSurface {
public:
  // Keeps only the size, the pitch in bytes and the first pixel of the last image shown. The
  // changed tiles are ignored.
  void ShowImage(const std::uint32_t *pixels, int width, int height, int pitch,
                 const win32::ChangedTiles * /*changes*/) override {
    shownWidth = width;
    shownHeight = height;
    shownPitch = pitch;
    firstPixel = pixels[0];
  }
  void EnterFullScreen(int width, int height) override {
    fullScreen = true;
    modeWidth = width;
    modeHeight = height;
  }
  void LeaveFullScreen() override { fullScreen = false; }
  // A fixed 320x200 client area, which CreateDevice uses to size a windowed back buffer whose size
  // is left at zero.
  SIZE ClientSize() const override { return {320, 200}; }

  bool fullScreen = false;
  int modeWidth = 0, modeHeight = 0;
  int shownWidth = 0, shownHeight = 0, shownPitch = 0;
  std::uint32_t firstPixel = 0;
};

// The trace prints this handle in decimal, as 77594625.
constexpr HWND kWindow = 0x4A00001;

// 800x600 A8R8G8B8 full-screen parameters. Windowed stays FALSE from the zero initialisation, and
// the refresh rate stays 0.
D3DPRESENT_PARAMETERS SaverFullScreen() {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = 800;
  p.BackBufferHeight = 600;
  p.BackBufferFormat = D3DFMT_A8R8G8B8;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.hDeviceWindow = kWindow;
  p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  return p;
}

TEST_F(Direct3DTest, GivesNullWhenTheAdapterIsSwitchedOff) {
  d3d9::Settings().direct3DUnavailable = true;
  EXPECT_EQ(Direct3DCreate9(31), nullptr);
}

TEST_F(Direct3DTest, ReportsCapabilitiesAsSetForTheTest) {
  struct Case {
    const char *what;
    void (*set)(d3d9::AdapterSettings &);
    DWORD D3DCAPS9::*field;
    DWORD bit;
    bool expected;
  };
  // Each case resets the settings, applies its setter, and tests one mask in the capability field
  // its member pointer selects. The default texture case ORs two flags, so its expected false
  // means neither may be set.
  const Case cases[] = {
      {"hardware T&L by default", [](d3d9::AdapterSettings &) {}, &D3DCAPS9::DevCaps,
       D3DDEVCAPS_HWTRANSFORMANDLIGHT, true},
      {"no hardware T&L", [](d3d9::AdapterSettings &s) { s.hardwareTransformAndLight = false; },
       &D3DCAPS9::DevCaps, D3DDEVCAPS_HWTRANSFORMANDLIGHT, false},
      {"blend op by default", [](d3d9::AdapterSettings &) {}, &D3DCAPS9::PrimitiveMiscCaps,
       D3DPMISCCAPS_BLENDOP, true},
      {"no blend op", [](d3d9::AdapterSettings &s) { s.blendOpCap = false; },
       &D3DCAPS9::PrimitiveMiscCaps, D3DPMISCCAPS_BLENDOP, false},
      {"any texture size by default", [](d3d9::AdapterSettings &) {}, &D3DCAPS9::TextureCaps,
       D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY, false},
      {"powers of two", [](d3d9::AdapterSettings &s) { s.texturePow2Only = true; },
       &D3DCAPS9::TextureCaps, D3DPTEXTURECAPS_POW2, true},
      {"square only", [](d3d9::AdapterSettings &s) { s.textureSquareOnly = true; },
       &D3DCAPS9::TextureCaps, D3DPTEXTURECAPS_SQUAREONLY, true},
  };
  for (const Case &c : cases) {
    d3d9::ResetAdapterSettings();
    c.set(d3d9::Settings());
    IDirect3D9 *d3d = Direct3DCreate9(31);
    D3DCAPS9 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ((caps.*c.field & c.bit) != 0, c.expected) << c.what;
    // The maximum texture size stays 8192 whatever the switches say.
    EXPECT_EQ(caps.MaxTextureWidth, 8192u);
    EXPECT_EQ(caps.MaxTextureHeight, 8192u);
    EXPECT_EQ(d3d->Release(), 0u);
  }
}

TEST_F(Direct3DTest, FailsTheCallsThatTheSwitchesFail) {
  // The two results are switched separately; Direct3DCreate9 itself still succeeds.
  d3d9::Settings().deviceCapsResult = D3DERR_NOTAVAILABLE;
  d3d9::Settings().createDeviceResult = D3DERR_OUTOFVIDEOMEMORY;
  IDirect3D9 *d3d = Direct3DCreate9(31);
  D3DCAPS9 caps;
  EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3DERR_NOTAVAILABLE);
  D3DPRESENT_PARAMETERS p = SaverFullScreen();
  // A non-null sentinel, to show that the failing CreateDevice writes null.
  IDirect3DDevice9 *device = reinterpret_cast<IDirect3DDevice9 *>(1);
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, kWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                              &device),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(Direct3DTest, ChecksFormatsAgainstTheAdapterLists) {
  // With these lists, A4R4G4B4 is the only texture format that passes and D16 the only depth
  // format, so the common A8R8G8B8 and D24S8 are refused.
  d3d9::Settings().textureFormats = {D3DFMT_A4R4G4B4};
  d3d9::Settings().depthFormats = {D3DFMT_D16};
  IDirect3D9 *d3d = Direct3DCreate9(31);
  auto texture = [&](D3DFORMAT f) {
    return d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, 0, D3DRTYPE_TEXTURE, f);
  };
  EXPECT_EQ(texture(D3DFMT_A4R4G4B4), D3D_OK);
  EXPECT_EQ(texture(D3DFMT_A8R8G8B8), D3DERR_NOTAVAILABLE);
  auto depth = [&](D3DFORMAT f) {
    return d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, f);
  };
  EXPECT_EQ(depth(D3DFMT_D16), D3D_OK);
  EXPECT_EQ(depth(D3DFMT_D24S8), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(Direct3DTest, CompletesWindowedPresentParameters) {
  RecordingSurface window;
  win32::RegisterWindowSurface(kWindow, &window);
  // The desktop mode is what GetAdapterDisplayMode reports and the format a windowed back buffer
  // takes when its format is left unknown.
  d3d9::Settings().desktopMode = {1280, 1024, 75, D3DFMT_X8R8G8B8};
  IDirect3D9 *d3d = Direct3DCreate9(31);
  D3DDISPLAYMODE desktop;
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
  EXPECT_EQ(desktop.Width, 1280u);
  EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);
  D3DPRESENT_PARAMETERS p{};
  p.Windowed = TRUE;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.hDeviceWindow = kWindow;
  IDirect3DDevice9 *device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, kWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                              &device),
            D3D_OK);
  // CreateDevice writes back into p: the zero back buffer count becomes 1, the unknown format
  // becomes the desktop's, and the zero size becomes the window's client size.
  EXPECT_EQ(p.BackBufferCount, 1u);
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8) << "the desktop's format";
  EXPECT_EQ(p.BackBufferWidth, 320u) << "the window's client size";
  EXPECT_EQ(p.BackBufferHeight, 200u);
  // A windowed device does not ask the window to go full screen.
  EXPECT_FALSE(window.fullScreen);
  EXPECT_EQ(device->Release(), 0u);
  EXPECT_EQ(d3d->Release(), 0u);
  win32::UnregisterWindowSurface(kWindow);
}

TEST_F(Direct3DTest, FullScreenDeviceHoldsTheScreenUntilReleased) {
  RecordingSurface window;
  win32::RegisterWindowSurface(kWindow, &window);
  d3d9::Settings().desktopMode = {1920, 1080, 60, D3DFMT_X8R8G8B8};
  IDirect3D9 *d3d = Direct3DCreate9(31);
  D3DPRESENT_PARAMETERS p = SaverFullScreen();
  IDirect3DDevice9 *device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, kWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                              &device),
            D3D_OK);
  // Creating a full-screen device switches both the window and the adapter's display mode to the
  // back buffer's 800x600.
  EXPECT_TRUE(window.fullScreen);
  EXPECT_EQ(window.modeWidth, 800);
  EXPECT_EQ(window.modeHeight, 600);
  D3DDISPLAYMODE mode;
  d3d->GetAdapterDisplayMode(0, &mode);
  EXPECT_EQ(mode.Width, 800u);
  EXPECT_EQ(mode.Height, 600u);
  EXPECT_EQ(p.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
  // The refresh rate asked for is 0, and it stays 0 rather than being filled with the desktop's
  // 60.
  EXPECT_EQ(p.FullScreen_RefreshRateInHz, 0u);

  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1, 0);
  EXPECT_EQ(device->Present(nullptr, nullptr, 0, nullptr), D3D_OK);
  EXPECT_EQ(window.shownWidth, 800);
  EXPECT_EQ(window.shownHeight, 600);
  // The pitch is in bytes: 800 pixels of 4 bytes make 3200.
  EXPECT_EQ(window.shownPitch, 3200);
  // Clear wrote every pixel, so the first pixel shown carries the clear colour unchanged.
  EXPECT_EQ(window.firstPixel, 0xFF102030u);

  // Releasing the device leaves full screen, and the display mode returns to the desktop's
  // 1920x1080.
  EXPECT_EQ(device->Release(), 0u);
  EXPECT_FALSE(window.fullScreen);
  d3d->GetAdapterDisplayMode(0, &mode);
  EXPECT_EQ(mode.Width, 1920u);
  EXPECT_EQ(d3d->Release(), 0u);
  win32::UnregisterWindowSurface(kWindow);
}

TEST_F(Direct3DTest, RefusesDepthBuffersItCannotMake) {
  IDirect3D9 *d3d = Direct3DCreate9(31);
  D3DPRESENT_PARAMETERS p = SaverFullScreen();
  p.EnableAutoDepthStencil = TRUE;
  // An automatic depth buffer of unknown format cannot be made, so CreateDevice fails and writes
  // null.
  p.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
  IDirect3DDevice9 *device = nullptr;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, kWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                              &device),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(Direct3DTest, TracesItsCallsInOrder) {
  d3d9::StartTrace();
  IDirect3D9 *d3d = Direct3DCreate9(31);
  D3DCAPS9 caps;
  d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps);
  D3DPRESENT_PARAMETERS p = SaverFullScreen();
  IDirect3DDevice9 *device = nullptr;
  d3d->CreateDevice(0, D3DDEVTYPE_HAL, kWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
  // TraceNote adds a line of its own between the traced calls.
  d3d9::TraceNote("between");
  device->SetRenderState(D3DRS_ZENABLE, 0);
  device->Release();
  d3d->Release();
  // CreateDevice shows the window handle in decimal and the behaviour flags in hex,
  // D3DCREATE_HARDWARE_VERTEXPROCESSING being 0x40.
  EXPECT_EQ(d3d9::TakeTrace(),
            (std::vector<std::string>{"Direct3DCreate9(31)", "GetDeviceCaps(0, D3DDEVTYPE_HAL)",
                                      "CreateDevice(0, D3DDEVTYPE_HAL, 77594625, 0x40)", "between",
                                      "SetRenderState(D3DRS_ZENABLE, 0)",
                                      "Release(IDirect3DDevice9) = 0", "Release(IDirect3D9) = 0"}));
  // Taking the trace also stops tracing.
  EXPECT_FALSE(d3d9::Tracing());
}

} // namespace
