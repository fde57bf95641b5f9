/*
 * Gives an owner form a Direct3D 9 device and keeps the registered device-dependent resources in
 * step with it. Loaded creates the Direct3D object and a windowed device at the form's client
 * size. ToWindowMode and ToFullScreenMode both pass through InitScreenMode, which builds the
 * present parameters, picks the device type, the vertex processing and the depth-stencil format,
 * and then calls CreateDevice. CreateDevice first tears down any existing device through
 * ReleaseDevice, which calls ReleaseAllResources before freeing the surfaces and the device. It
 * ends with RebuildAllResources against the new device. The destructor frees leftover resources,
 * the device and the Direct3D object, and falls back to release without logging if logging throws.
 */
#include "device/zq_vexel.h"

#include "device/pixel_format.h"
#include "platform/vcl/platform_notices.h"
#include "platform/vcl/system.h"

#include <cstdio>

// Ordered from eight alpha bits down to one.
const std::vector<D3DFORMAT> AlphaTextureFormats = {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4,
                                                    D3DFMT_A1R5G5B5};

namespace {

constexpr UINT kSdkVersion = 31;
// A BOOL reads any nonzero value as true; this value is used for Windowed and
// EnableAutoDepthStencil.
constexpr BOOL kAllBitsSet = -1;

AnsiString Text(const char *utf8) { return win32::Utf8ToCp932(utf8); }

// The format is converted to code page 932 first, so %s arguments must already be in that code
// page. snprintf runs twice: first with a null buffer to measure ("%d" with 42 gives 2), then into
// a string of exactly that length. A negative measure gives an empty string.
template <typename... Args> AnsiString Format(const char *utf8Format, Args... args) {
  AnsiString format = Text(utf8Format);
  int length = std::snprintf(nullptr, 0, format.c_str(), args...);
  AnsiString text(static_cast<std::size_t>(std::max(length, 0)), '\0');
  std::snprintf(text.data(), text.size() + 1, format.c_str(), args...);
  return text;
}

// Raises the log indent for the lifetime of the scope, whatever path leaves it.
class IndentScope {
public:
  // LogIndent is one shared counter, so each nested scope indents one step further.
  IndentScope() { ++LogIndent; }
  ~IndentScope() { --LogIndent; }
  IndentScope(const IndentScope &) = delete;
  IndentScope &operator=(const IndentScope &) = delete;
};

// Checks no result and logs nothing; nulling the pointer makes a second call do nothing.
template <typename T> void ReleaseQuietly(T *&object) {
  if (object)
    object->Release();
  object = nullptr;
}

} // namespace

// Window is null unless the owner is a TForm, and Loaded and ToWindowMode use it, so the owner has
// to be a form.
TZQVexel::TZQVexel(TComponent *AOwner)
    : TComponent(AOwner), DebugOption{zqoHaltOnError, zqoDebugMessage, zqoDetailedLog},
      Window(dynamic_cast<TForm *>(AOwner)) {}

// The three bools mirror the set, and each call rewrites all of them.
void TZQVexel::SetDebugOption(TZQDebugOption Value) {
  DebugOption = Value;
  HaltOnError = Value.Contains(zqoHaltOnError);
  DetailedLog = Value.Contains(zqoDetailedLog);
  DebugMessage = Value.Contains(zqoDebugMessage);
}

void TZQVexel::Loaded() {
  TComponent::Loaded();
  // Cleared before anything is created, so the ReleaseDevice inside ToWindowMode finds nothing to
  // free.
  Device = nullptr;
  DepthStencilSurface = nullptr;
  BackBuffers.clear();
  BackBufferCount = 0;
  // Reapplied so that the three flag bools match the DebugOption that loading set.
  SetDebugOption(DebugOption);
  // What the platform runs on without (a full-screen window that could not take the keyboard
  // and pointer) is logged as the library's own failures are.
  vcl::SetNoticeSink(DebugLog);
  MaskFloatingPointExceptions();
  Resources.clear();
  // Resource IDs start again at 0.
  NextResourceID = 0;

  DetailLog("");
  DetailLog(Text("■■■起動時の初期化をします■■■"));
  {
    IndentScope indent;
    DetailLog(Text("Direct3Dを生成します"));
    D3D = Direct3DCreate9(kSdkVersion);
    // Without the Direct3D object the component stays without a device; InitScreenMode and
    // GetDisplayMode check D3D for this case.
    if (!D3D) {
      CheckD3DResult(1, Text("Direct3Dオプジェクトすら生成できません、論外"));
      return;
    }
    DetailLog(Text("ウィンドウのクライアント領域のサイズに合わせて初期化を開始します"));
    // The depth-format list is empty, so the first device gets no automatic depth-stencil surface.
    ToWindowMode(static_cast<UINT>(Window->ClientWidth()),
                 static_cast<UINT>(Window->ClientHeight()), {}, D3DPRESENT_INTERVAL_DEFAULT,
                 D3DSWAPEFFECT_DISCARD, D3DMULTISAMPLE_NONE, 0);
  }
  DetailLog(Text("■■■ZQVexel 起動しました■■■"));
  DetailLog("");
}

void TZQVexel::ToWindowMode(UINT Width, UINT Height, const std::vector<D3DFORMAT> &DepthFormats,
                            UINT PresentationInterval, D3DSWAPEFFECT SwapEffect,
                            D3DMULTISAMPLE_TYPE MultiSample, UINT Adapter) {
  DetailLog("");
  DetailLog(Text("■■■Windowモードへ移行します■■■"));
  {
    IndentScope indent;
    // Here the old device goes before the display mode is read; ToFullScreenMode leaves the
    // release to CreateDevice.
    ReleaseDevice();
    // The adapter's current mode supplies the back-buffer format, and only the size is replaced.
    D3DDISPLAYMODE mode = GetDisplayMode(Adapter);
    mode.Width = Width;
    mode.Height = Height;
    InitScreenMode(Adapter, true, mode, MultiSample, DepthFormats, SwapEffect,
                   PresentationInterval);
    // The form keeps its place; its client area takes the mode's size and it becomes visible.
    int outerWidth = static_cast<int>(Width) + (Window->Width() - Window->ClientWidth());
    int outerHeight = static_cast<int>(Height) + (Window->Height() - Window->ClientHeight());
    Window->SetBounds(Window->Left(), Window->Top(), outerWidth, outerHeight);
    Window->Show();
  }
  DetailLog(Text("■■■Windowモードへ移行しました■■■"));
  DetailLog("");
}

void TZQVexel::ToFullScreenMode(UINT Width, UINT Height, D3DFORMAT Format,
                                const std::vector<D3DFORMAT> &DepthFormats, UINT RefreshRate,
                                UINT PresentationInterval, D3DSWAPEFFECT SwapEffect,
                                D3DMULTISAMPLE_TYPE MultiSample, UINT Adapter) {
  DetailLog("");
  DetailLog(Text("■■■フルスクリーンモードへ移行します■■■"));
  {
    IndentScope indent;
    // Every field comes from the arguments; the refresh rate goes into the present parameters only
    // on this path.
    D3DDISPLAYMODE mode{};
    mode.Width = Width;
    mode.Height = Height;
    mode.RefreshRate = RefreshRate;
    mode.Format = Format;
    InitScreenMode(Adapter, false, mode, MultiSample, DepthFormats, SwapEffect,
                   PresentationInterval);
  }
  DetailLog(Text("■■■フルスクリーンモードへ移行しました■■■"));
  DetailLog("");
}

IDirect3DSurface9 *TZQVexel::GetBackBuffer(std::int32_t Index) const {
  // Negative indexes and indexes past the fetched buffers give null, and so does any index once
  // ReleaseBackBuffers has emptied the list.
  if (Index < 0 || static_cast<std::size_t>(Index) >= BackBuffers.size())
    return nullptr;
  return BackBuffers[static_cast<std::size_t>(Index)];
}

D3DDISPLAYMODE TZQVexel::GetDisplayMode(UINT Adapter) const {
  D3DDISPLAYMODE mode{};
  // Without a Direct3D object the returned mode stays all zero.
  if (D3D)
    D3D->GetAdapterDisplayMode(Adapter, &mode);
  return mode;
}

void TZQVexel::LogAdapter(UINT adapter) const {
  D3DADAPTER_IDENTIFIER9 identifier{};
  // D3D must be set; InitScreenMode checks it before calling this.
  D3D->GetAdapterIdentifier(adapter, 0, &identifier);
  DetailLog(Format("Driver : %s", identifier.Driver));
  DetailLog(Format("Description : %s", identifier.Description));
  DetailLog(Format(
      "VendorID : %.8X, DeviceID : %.8X, SubSysID : %.8X, Revision : %.8X",
      static_cast<unsigned>(identifier.VendorId), static_cast<unsigned>(identifier.DeviceId),
      static_cast<unsigned>(identifier.SubSysId), static_cast<unsigned>(identifier.Revision)));
}

D3DFORMAT TZQVexel::FindDepthStencilFormat(UINT adapter, D3DDEVTYPE deviceType,
                                           const D3DPRESENT_PARAMETERS &parameters,
                                           const std::vector<D3DFORMAT> &depthFormats) const {
  // Candidates are tried in the caller's order, and the first one the adapter accepts with the
  // back-buffer format wins: with {D3DFMT_D24S8, D3DFMT_D16}, a device that accepts both gets
  // D24S8. With automatic depth-stencil off, the loop is skipped and the not-found message is
  // still logged.
  if (parameters.EnableAutoDepthStencil)
    for (D3DFORMAT candidate : depthFormats)
      if (D3D->CheckDepthStencilMatch(adapter, deviceType, parameters.BackBufferFormat,
                                      parameters.BackBufferFormat, candidate) == D3D_OK)
        return candidate;
  DetailLog(Text("希望のデプスステンシルサーフェスのフォーマットが見つかりませんでした"));
  return D3DFMT_UNKNOWN;
}

void TZQVexel::InitScreenMode(UINT Adapter, bool Windowed, const D3DDISPLAYMODE &Mode,
                              D3DMULTISAMPLE_TYPE MultiSample,
                              const std::vector<D3DFORMAT> &DepthFormats, D3DSWAPEFFECT SwapEffect,
                              UINT PresentationInterval) {
  // Without a Direct3D object (its creation failed and the program went on) no device can exist.
  if (!D3D)
    return;
  DetailLog("");
  DetailLog(Text("■■■画面モードを初期化します■■■"));
  {
    IndentScope indent;
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = Mode.Width;
    parameters.BackBufferHeight = Mode.Height;
    parameters.BackBufferFormat = Mode.Format;
    // 0 asks Direct3D for one back buffer; CreateDevice later reads the count that Direct3D writes
    // back into the parameters.
    parameters.BackBufferCount = 0;
    parameters.MultiSampleType = MultiSample;
    parameters.MultiSampleQuality = 0;
    parameters.SwapEffect = SwapEffect;
    parameters.hDeviceWindow = Window->Handle();
    parameters.Windowed = Windowed ? kAllBitsSet : 0;
    parameters.EnableAutoDepthStencil = DepthFormats.empty() ? 0 : kAllBitsSet;
    parameters.Flags = 0;
    // Direct3D takes a refresh rate only for full screen; a windowed device needs 0.
    parameters.FullScreen_RefreshRateInHz = Windowed ? 0 : Mode.RefreshRate;
    parameters.PresentationInterval = PresentationInterval;

    LogAdapter(Adapter);
    if (Windowed)
      DetailLog(Format("ウィンドウモード %dx%dで初期化します", static_cast<int>(Mode.Width),
                       static_cast<int>(Mode.Height)));
    else
      DetailLog(Format("フルスクリーンモード %dx%d %dHz %s で初期化します",
                       static_cast<int>(Mode.Width), static_cast<int>(Mode.Height),
                       static_cast<int>(Mode.RefreshRate), FormatName(Mode.Format).c_str()));

    D3DCAPS9 caps{};
    bool hardwareCaps = D3D->GetDeviceCaps(Adapter, D3DDEVTYPE_HAL, &caps) == D3D_OK;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    // The reference device is used when the HAL capabilities cannot be read or when UseREFDevice
    // asks for it.
    if (!hardwareCaps || UseREFDevice) {
      deviceType = D3DDEVTYPE_REF;
      DetailLog(Text("ソフトウェアエミュレーションを利用します"));
    } else {
      DetailLog(Text("ハードウェアアクセラレーションを利用します"));
    }

    parameters.AutoDepthStencilFormat =
        FindDepthStencilFormat(Adapter, deviceType, parameters, DepthFormats);
    DetailLog(Text("デプスステンシルサーフェスのフォーマット...") +
              FormatName(parameters.AutoDepthStencilFormat));

    // Software vertex processing is the default. Only a HAL device that reports hardware transform
    // and lighting, with UseSoftwareVertexProcessing off, gets hardware processing.
    DWORD behaviorFlags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    if (deviceType == D3DDEVTYPE_HAL) {
      if ((caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) && !UseSoftwareVertexProcessing) {
        behaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        DetailLog(Text("ハードウェアT&Lを利用します"));
      } else {
        DetailLog(Text("ソフトウェアT&Lを利用します"));
      }
    }
    CreateDevice(Adapter, deviceType, Window->Handle(), behaviorFlags, parameters);
  }
  DetailLog(Text("■■■画面モードを初期化しました■■■"));
  DetailLog("");
}

void TZQVexel::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND FocusWindow,
                            DWORD BehaviorFlags, D3DPRESENT_PARAMETERS &PresentParameters) {
  // On the full-screen path, this is where the current device and everything that depends on it
  // are freed.
  if (Device) {
    DetailLog(Text("新しいデバイスの生成の前に、全ての関連オブジェクトを解放します"));
    ReleaseDevice();
  }
  DetailLog(Text("Direct3DDeviceオブジェクトの生成を行います"));
  Device = nullptr;
  HRESULT result = D3D->CreateDevice(Adapter, DeviceType, FocusWindow, BehaviorFlags,
                                     &PresentParameters, &Device);
  CheckD3DResult(result, Text("Direct3DDeviceオブジェクトの生成に失敗しました"));
  // On failure Device stays null and RebuildAllResources is not reached.
  if (FAILED(result) || !Device) {
    Device = nullptr;
    return;
  }

  BackBufferCount = static_cast<std::int32_t>(PresentParameters.BackBufferCount);
  // Each fetched back buffer holds a reference of its own, which ReleaseBackBuffers gives back.
  BackBuffers.assign(static_cast<std::size_t>(std::max(BackBufferCount, 0)), nullptr);
  for (std::int32_t i = 0; i < BackBufferCount; ++i)
    Device->GetBackBuffer(0, static_cast<UINT>(i), D3DBACKBUFFER_TYPE_MONO,
                          &BackBuffers[static_cast<std::size_t>(i)]);
  // Without an automatic depth-stencil surface the call fails and the member stays null.
  if (Device->GetDepthStencilSurface(&DepthStencilSurface) != D3D_OK)
    DepthStencilSurface = nullptr;

  // Stores the parameters as Direct3D left them, so BackBufferCount here is the count actually
  // created.
  this->PresentParameters = PresentParameters;
  this->DeviceType = DeviceType;
  this->Adapter = Adapter;
  Windowed = PresentParameters.Windowed != 0;
  Width = PresentParameters.BackBufferWidth;
  Height = PresentParameters.BackBufferHeight;
  BackBufferFormat = PresentParameters.BackBufferFormat;
  // Runs last, once every member describes the new device.
  RebuildAllResources();
}

void TZQVexel::ReleaseBackBuffers() {
  DetailLog(Text("バックバッファを解放します"));
  // Loops up to BackBufferCount, not the vector's size; the bounds check in GetBackBuffer turns
  // any index past the vector into a skip.
  for (std::int32_t i = 0; i < BackBufferCount; ++i) {
    IDirect3DSurface9 *backBuffer = GetBackBuffer(i);
    if (!backBuffer)
      continue;
    CheckD3DResult(static_cast<std::int32_t>(backBuffer->Release()),
                   Text("バックバッファ #") + IntToStr(i) + Text("　の解放に失敗しました"));
  }
  BackBuffers.clear();
}

void TZQVexel::ReleaseDevice() {
  DetailLog("");
  DetailLog(Text("■■■Direct3Dデバイスを解放します■■■"));
  {
    IndentScope indent;
    // Resources let go first, while the device they were made from still exists.
    ReleaseAllResources();
    if (DepthStencilSurface) {
      DetailLog(Text("デプスステンシルサーフェスを解放します"));
      // The member is nulled before Release and the result check, so a throw from CheckD3DResult
      // leaves no member pointing at a released object. The destructor's fallback relies on this;
      // the device below follows the same pattern.
      IDirect3DSurface9 *surface = DepthStencilSurface;
      DepthStencilSurface = nullptr;
      CheckD3DResult(static_cast<std::int32_t>(surface->Release()),
                     Text("デプスステンシルサーフェスの解放に失敗しました"));
    }
    if (!BackBuffers.empty())
      ReleaseBackBuffers();
    if (Device) {
      DetailLog(Text("Direct3DDeviceオブジェクトの解放を行います"));
      IDirect3DDevice9 *device = Device;
      Device = nullptr;
      CheckD3DResult(static_cast<std::int32_t>(device->Release()),
                     Text("Direct3DDeviceオブジェクトの解放に失敗しました"));
    }
  }
  DetailLog(Text("■■■Direct3Dデバイスを解放しました■■■"));
  DetailLog("");
}

void TZQVexel::FreeLeftoverResources() {
  // Each Free is expected to unregister its own descriptor, which shrinks the list from the front.
  while (!Resources.empty()) {
    TZQResourceDesc *first = Resources.front().get();
    std::int32_t id = first->ID;
    DetailLog(Format("ID %d(%s) のZQVexelリソースは、明示的に解放されていません", id,
                     first->Name.c_str()));
    first->Obj->Free();
    // An object that did not unregister itself would otherwise be freed again and again.
    if (!Resources.empty() && Resources.front()->ID == id)
      Resources.erase(Resources.begin());
  }
}

void TZQVexel::ReleaseWithoutLog() {
  // Runs the same loop as FreeLeftoverResources without logging, then releases the surfaces, the
  // device and the Direct3D object in the order ReleaseDevice and the destructor use.
  while (!Resources.empty()) {
    std::int32_t id = Resources.front()->ID;
    Resources.front()->Obj->Free();
    if (!Resources.empty() && Resources.front()->ID == id)
      Resources.erase(Resources.begin());
  }
  ReleaseQuietly(DepthStencilSurface);
  for (IDirect3DSurface9 *&backBuffer : BackBuffers)
    ReleaseQuietly(backBuffer);
  BackBuffers.clear();
  ReleaseQuietly(Device);
  ReleaseQuietly(D3D);
}

// Frees the resources still registered, then the device, then the Direct3D object. If logging
// throws an Exception partway through, ReleaseWithoutLog releases whatever members are still
// non-null.
TZQVexel::~TZQVexel() {
  // A log that cannot be written must not leave the Direct3D objects behind.
  try {
    DetailLog("");
    DetailLog(Text("■■■お別れの時がやってまいりました■■■"));
    {
      IndentScope indent;
      FreeLeftoverResources();
      DetailLog(Text("ZQVexelオブジェクトの解放に伴い、全ての関連オブジェクトを解放します"));
      ReleaseDevice();
      if (D3D) {
        DetailLog(Text("Direct3Dオブジェクトの解放を行います"));
        IDirect3D9 *d3d = D3D;
        D3D = nullptr;
        CheckD3DResult(static_cast<std::int32_t>(d3d->Release()),
                       Text("Direct3Dオブジェクトの解放に失敗しました"));
      }
      Resources.clear();
    }
    DetailLog(Text("■■■それではごきげんよう■■■"));
    DetailLog("");
  } catch (const Exception &) {
    ReleaseWithoutLog();
  }
  // Cleared on both paths, so platform notices stop going to DebugLog once the component is gone.
  vcl::SetNoticeSink(nullptr);
}
