/*
 * Implements the single software adapter behind the Direct3D 9 entry object. It answers queries
 * about adapter 0 from the shared AdapterSettings and reports the capabilities FillCaps builds. It
 * also checks presentation parameters before building a Device. Direct3DCreate9 is the entry point
 * and returns a new Direct3D, or null when settings mark Direct3D unavailable. Each method traces
 * its arguments first. CreateDevice fills defaults for windowed back buffers from the display mode
 * and the window's client area, writes the completed parameters back to the caller, and builds the
 * Device from them.
 */
#include <algorithm>
#include <cstring>

#include "platform/d3d9/adapter_settings.h"
#include "platform/d3d9/call_trace.h"
#include "platform/d3d9/objects.h"
#include "platform/d3d9/screen_size.h"
#include "platform/d3d9/trace_names.h"

namespace d3d9 {
namespace {

bool Contains(const std::vector<D3DFORMAT> &formats, D3DFORMAT format) {
  return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// Only the two 32-bit RGB formats pass, both as the adapter format in CheckDeviceFormat and as the
// back buffer format in CreateDevice.
bool IsBackBufferFormat(D3DFORMAT format) {
  return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

// Copies at most size - 1 characters and always ends with a terminator, which strncpy leaves out
// when the text fills the space; size must be at least 1.
void CopyText(char *to, std::size_t size, const char *text) {
  std::strncpy(to, text, size - 1);
  to[size - 1] = 0;
}

} // namespace

// Only adapter 0 exists, which is why the methods below reject any other index.
UINT Direct3D::GetAdapterCount() { return 1; }

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD flags,
                                       D3DADAPTER_IDENTIFIER9 *identifier) {
  Trace("GetAdapterIdentifier", adapter, flags);
  if (adapter != 0 || !identifier)
    return D3DERR_INVALIDCALL;
  *identifier = D3DADAPTER_IDENTIFIER9();
  CopyText(identifier->Driver, sizeof identifier->Driver, "sayloom-soft");
  CopyText(identifier->Description, sizeof identifier->Description, "Software Direct3D 9 device");
  CopyText(identifier->DeviceName, sizeof identifier->DeviceName, "DISPLAY1");
  identifier->DriverVersion = 0x0009000000000000LL;
  return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE *mode) {
  Trace("GetAdapterDisplayMode", adapter);
  if (adapter != 0 || !mode)
    return D3DERR_INVALIDCALL;
  // While a device holds the screen full-screen, its mode is the current one, ahead of the desktop
  // mode from settings.
  if (fullScreenMode) {
    *mode = *fullScreenMode;
    return D3D_OK;
  }
  *mode = Settings().desktopMode;
  // A desktop mode of zero width takes the screen's width and height; the format from settings is
  // kept.
  if (mode->Width == 0) {
    ScreenExtent screen = ScreenSize();
    mode->Width = UINT(screen.width);
    mode->Height = UINT(screen.height);
  }
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                    DWORD usage, D3DRESOURCETYPE resourceType,
                                    D3DFORMAT checkFormat) {
  Trace("CheckDeviceFormat", adapter, deviceType, adapterFormat, usage, DWORD(resourceType),
        checkFormat);
  if (adapter != 0 || !IsBackBufferFormat(adapterFormat))
    return D3DERR_INVALIDCALL;
  // For example, an X8R8G8B8 adapter, D3DRTYPE_TEXTURE, usage 0 and a listed format give D3D_OK,
  // while the same call with D3DUSAGE_RENDERTARGET gives D3DERR_NOTAVAILABLE.
  bool texture = resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_SURFACE;
  bool plainUsage = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) == 0;
  return texture && plainUsage && Contains(Settings().textureFormats, checkFormat)
             ? D3D_OK
             : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType,
                                         D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                         D3DFORMAT depthStencilFormat) {
  Trace("CheckDepthStencilMatch", adapter, deviceType, adapterFormat, renderTargetFormat,
        depthStencilFormat);
  if (adapter != 0)
    return D3DERR_INVALIDCALL;
  // The adapter and render-target formats are not checked, so any depth format that settings list
  // matches.
  return Contains(Settings().depthFormats, depthStencilFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Starts from all-zero caps, so any capability not set here is reported absent. Settings switch on
// hardware transform and lighting, the blend op, and the power-of-two and square-only texture
// limits.
void FillCaps(D3DDEVTYPE deviceType, D3DCAPS9 *caps) {
  const AdapterSettings &settings = Settings();
  *caps = D3DCAPS9();
  caps->DeviceType = deviceType;
  caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
  caps->DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                  D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                  D3DDEVCAPS_HWRASTERIZATION;
  if (settings.hardwareTransformAndLight)
    caps->DevCaps |= D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  caps->PrimitiveMiscCaps =
      D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
  if (settings.blendOpCap)
    caps->PrimitiveMiscCaps |= D3DPMISCCAPS_BLENDOP;
  caps->RasterCaps = D3DPRASTERCAPS_ZTEST;
  caps->ZCmpCaps = caps->AlphaCmpCaps = 0xFF;
  caps->SrcBlendCaps = caps->DestBlendCaps = 0x7FF;
  caps->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
  if (settings.texturePow2Only)
    caps->TextureCaps |= D3DPTEXTURECAPS_POW2;
  if (settings.textureSquareOnly)
    caps->TextureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
  caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                            D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  caps->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP;
  caps->MaxTextureWidth = settings.maxTextureWidth;
  caps->MaxTextureHeight = settings.maxTextureHeight;
  caps->MaxTextureRepeat = 8192;
  // Because this equals the larger side limit, any texture within the width and height limits also
  // passes the aspect ratio check.
  caps->MaxTextureAspectRatio = std::max(settings.maxTextureWidth, settings.maxTextureHeight);
  caps->MaxAnisotropy = 1;
  caps->MaxVertexW = 1e10f;
  caps->TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                        D3DTEXOPCAPS_MODULATE;
  caps->FVFCaps = 8;
  caps->MaxTextureBlendStages = 1;
  caps->MaxSimultaneousTextures = 1;
  caps->MaxPointSize = 1;
  caps->MaxPrimitiveCount = kMaxPrimitiveCount;
  caps->MaxVertexIndex = 0xFFFFFF;
  caps->MaxStreams = 1;
  caps->MaxStreamStride = kMaxStreamStride;
  caps->NumberOfAdaptersInGroup = 1;
  caps->NumSimultaneousRTs = 1;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9 *caps) {
  Trace("GetDeviceCaps", adapter, deviceType);
  if (adapter != 0 || !caps)
    return D3DERR_INVALIDCALL;
  FillCaps(deviceType, caps);
  // The caps are filled even when settings choose a failing result to return.
  return Settings().deviceCapsResult;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                               DWORD behaviorFlags, D3DPRESENT_PARAMETERS *parameters,
                               IDirect3DDevice9 **device) {
  Trace("CreateDevice", adapter, deviceType, focusWindow, Hex{behaviorFlags});
  if (!device)
    return D3DERR_INVALIDCALL;
  *device = nullptr;
  // A failure configured in settings is returned before the arguments are checked, with *device
  // already set to null.
  if (FAILED(Settings().createDeviceResult))
    return Settings().createDeviceResult;
  if (adapter != 0 || !parameters || (deviceType != D3DDEVTYPE_HAL && deviceType != D3DDEVTYPE_REF))
    return D3DERR_INVALIDCALL;
  DWORD processing =
      behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                       D3DCREATE_MIXED_VERTEXPROCESSING);
  // Exactly one vertex processing flag must be set; none, or two together, is an invalid call.
  if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
      processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      processing != D3DCREATE_MIXED_VERTEXPROCESSING)
    return D3DERR_INVALIDCALL;
  D3DPRESENT_PARAMETERS p = *parameters;
  // The focus window stands in when no device window is given, both for the client size here and
  // for hDeviceWindow below.
  HWND window = p.hDeviceWindow ? p.hDeviceWindow : focusWindow;
  if (p.Windowed) {
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) {
      D3DDISPLAYMODE desktop;
      // The adapter is 0 by now, so this call succeeds and gives the current mode's format.
      GetAdapterDisplayMode(adapter, &desktop);
      p.BackBufferFormat = desktop.Format;
    }
    // A zero dimension takes the window's client size, at least 1. For example, 0 x 0 in a window
    // whose client area is 800 x 0 gives 800 x 1. A window with no surface gives 1 x 1.
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
      win32::WindowSurface *surface = win32::FindWindowSurface(window);
      SIZE client = surface ? surface->ClientSize() : SIZE{0, 0};
      p.BackBufferWidth =
          p.BackBufferWidth ? p.BackBufferWidth : UINT(std::max<LONG>(client.cx, 1));
      p.BackBufferHeight =
          p.BackBufferHeight ? p.BackBufferHeight : UINT(std::max<LONG>(client.cy, 1));
    }
  } else if (fullScreenMode || p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
    // Full screen needs explicit sizes, and fails while a device already holds the screen.
    return D3DERR_INVALIDCALL;
  }
  // Beyond the format, the limits are: up to 3 back buffers, 16384 pixels a side, no
  // multisampling, and a swap effect from DISCARD to COPY.
  if (!IsBackBufferFormat(p.BackBufferFormat) || p.BackBufferCount > 3 ||
      p.BackBufferWidth > 16384 || p.BackBufferHeight > 16384 ||
      p.MultiSampleType != D3DMULTISAMPLE_NONE || p.SwapEffect < D3DSWAPEFFECT_DISCARD ||
      p.SwapEffect > D3DSWAPEFFECT_COPY)
    return D3DERR_INVALIDCALL;
  if (p.EnableAutoDepthStencil && !Contains(Settings().depthFormats, p.AutoDepthStencilFormat))
    return D3DERR_INVALIDCALL;
  // A count of 0 means one back buffer, and it is written back to the caller as 1.
  if (p.BackBufferCount == 0)
    p.BackBufferCount = 1;
  if (p.hDeviceWindow == 0)
    p.hDeviceWindow = focusWindow;
  *parameters = p;
  *device = new Device(this, deviceType, focusWindow, p);
  return D3D_OK;
}

} // namespace d3d9

// sdkVersion is only traced. The new object starts with one reference, which belongs to the
// caller.
IDirect3D9 *Direct3DCreate9(UINT sdkVersion) {
  d3d9::Trace("Direct3DCreate9", sdkVersion);
  if (d3d9::Settings().direct3DUnavailable)
    return nullptr;
  return new d3d9::Direct3D();
}
