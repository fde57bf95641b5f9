/*
 * Implements a Direct3D 9 style device that keeps render, texture-stage, sampler and transform
 * state in plain arrays and draws triangles into the first back buffer's render target. Each
 * DrawPrimitive variant checks its buffers and ranges, then hands a start pointer and a vertex
 * limit to Draw. Draw snapshots the current state with BuildDrawState, transforms each vertex
 * through VertexProcessing and passes the batch to the RepeatedOpening bound to that target. Clear
 * sends whole-target colour clears to the same opening, and Present passes the target's pixels and
 * changed tiles to the window's surface. Draws need BeginScene first, and Present is refused until
 * EndScene.
 */
#include <algorithm>
#include <atomic>
#include <bit>

#include "platform/d3d9/adapter_settings.h"
#include "platform/d3d9/objects.h"
#include "platform/d3d9/trace_names.h"
#include "platform/d3d9/vertex_input.h"
#include "platform/win32/window_surface.h"

namespace d3d9 {

namespace {

// Float-valued render states hold the float's bit pattern in their DWORD, so these constants are
// those patterns rather than numeric conversions.
constexpr DWORD kOneFloat = 0x3F800000;       // 1.0f
constexpr DWORD kSixtyFourFloat = 0x42800000; // 64.0f

// Value-initialisation zeroes all sixteen entries, so only the diagonal needs setting. This is the
// default for world, view, projection and each texture transform.
D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// n & (n - 1) clears the lowest set bit, so the result is zero only for a single bit: 8 & 7 = 0
// passes, 6 & 5 = 4 fails. Zero is excluded explicitly because 0 & (0 - 1) is also 0.
bool IsPow2(UINT n) { return n != 0 && (n & (n - 1)) == 0; }

// A disjoint pair yields an empty rectangle at the overlap's corner rather than an inverted one.
// For example, {0,0,10,10} and {20,0,30,10} give left 20 and right 10, so right is raised to 20
// and the width is 0.
RECT Intersect(RECT a, RECT b) {
  RECT r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
  if (r.right < r.left)
    r.right = r.left;
  if (r.bottom < r.top)
    r.bottom = r.top;
  return r;
}

// What Direct3D 9 refuses of any draw before it looks at a vertex: more primitives than the caps
// allow, which also keeps every vertex count far from overflowing, and a stride beyond theirs.
bool Drawable(UINT primitiveCount, UINT stride) {
  return primitiveCount <= kMaxPrimitiveCount && stride <= kMaxStreamStride;
}

// The vertices (or indices) that `primitiveCount` primitives of `type` take.
UINT VerticesOf(D3DPRIMITIVETYPE type, UINT primitiveCount) {
  // A list takes three vertices per triangle. A strip or fan takes three for its first triangle
  // and one for each later one, so 4 triangles need 12 as a list and 6 as a strip. Any other type
  // also gets n + 2 here; Draw rejects those types separately.
  return type == D3DPT_TRIANGLELIST ? primitiveCount * 3 : primitiveCount + 2;
}

// The whole vertices of `stride` bytes that `buffer` holds from byte `offset` on.
UINT VerticesIn(const VertexBuffer &buffer, UINT offset, UINT stride) {
  // Integer division drops a partial vertex at the tail: 100 bytes from offset 10 at stride 24
  // hold 90 / 24 = 3 vertices. An offset at or past the end gives 0. Both callers refuse a zero
  // stride before calling.
  const std::size_t size = buffer.bytes().size();
  return size > offset ? UINT((size - offset) / stride) : 0;
}

// Presented pictures are numbered across all devices, so that a window tells whose changes
// count from the picture it holds.
std::uint64_t NextPictureNumber() {
  // A single atomic counter serves every device and thread; the first number handed out is 1.
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

} // namespace

// Textures are named by the serial the device gave them at creation, so trace lines can tell
// textures apart without printing addresses.
std::string TraceName(const Texture *texture) {
  return texture ? "texture#" + std::to_string(texture->serial()) : "null";
}

// The device window falls back to the focus window when the parameters name none.
Device::Device(Direct3D *direct3D, D3DDEVTYPE deviceType, HWND focusWindow,
               const D3DPRESENT_PARAMETERS &parameters)
    : direct3D_(direct3D), deviceType_(deviceType), parameters_(parameters),
      window_(parameters.hDeviceWindow ? parameters.hDeviceWindow : focusWindow) {
  // This reference on the Direct3D object is given back by Drop in the destructor.
  direct3D_->AddRef();
  for (UINT i = 0; i < parameters.BackBufferCount; ++i)
    backBuffers_.push_back(new DeviceSurface(this, parameters.BackBufferWidth,
                                             parameters.BackBufferHeight,
                                             parameters.BackBufferFormat, D3DUSAGE_RENDERTARGET));
  if (parameters.EnableAutoDepthStencil)
    depthStencil_ = new DeviceSurface(this, parameters.BackBufferWidth, parameters.BackBufferHeight,
                                      parameters.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL);
  // The opening is bound to the first back buffer's target, which is the only target Clear, the
  // draws and Present ever use.
  opening_ = std::make_unique<RepeatedOpening>(backBuffers_[0]->target());
  SetDefaultStates();
  if (!parameters.Windowed) {
    fullScreenMode_ = {parameters.BackBufferWidth, parameters.BackBufferHeight,
                       parameters.FullScreen_RefreshRateInHz, parameters.BackBufferFormat};
    // The Direct3D object keeps a pointer to this member, so the destructor must clear it before
    // the device is freed.
    direct3D_->fullScreenMode = &fullScreenMode_;
    if (win32::WindowSurface *surface = win32::FindWindowSurface(window_))
      surface->EnterFullScreen(int(parameters.BackBufferWidth), int(parameters.BackBufferHeight));
  }
}

// Full-screen teardown runs first, while the window and the Direct3D object are still reachable.
// The back buffers and depth surface are then deleted directly rather than released.
Device::~Device() {
  if (!parameters_.Windowed) {
    direct3D_->fullScreenMode = nullptr;
    if (win32::WindowSurface *surface = win32::FindWindowSurface(window_))
      surface->LeaveFullScreen();
  }
  for (DeviceSurface *surface : backBuffers_)
    delete surface;
  delete depthStencil_;
  direct3D_->Drop();
}

// Every state starts at zero and only those whose Direct3D default differs are set afterwards.
// Depth testing is on only when an automatic depth buffer exists.
void Device::SetDefaultStates() {
  renderStates_.fill(0);
  auto rs = [this](D3DRENDERSTATETYPE state, DWORD value) { renderStates_[state] = value; };
  rs(D3DRS_ZENABLE, parameters_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE);
  rs(D3DRS_FILLMODE, D3DFILL_SOLID);
  rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  rs(D3DRS_ZWRITEENABLE, TRUE);
  rs(D3DRS_LASTPIXEL, TRUE);
  rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
  rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  rs(D3DRS_CULLMODE, D3DCULL_CCW);
  rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  rs(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
  rs(D3DRS_FOGEND, kOneFloat);
  rs(D3DRS_FOGDENSITY, kOneFloat);
  rs(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  rs(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  rs(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  rs(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  rs(D3DRS_STENCILMASK, 0xFFFFFFFF);
  rs(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
  rs(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
  rs(D3DRS_CLIPPING, TRUE);
  rs(D3DRS_LIGHTING, TRUE);
  rs(D3DRS_COLORVERTEX, TRUE);
  rs(D3DRS_LOCALVIEWER, TRUE);
  rs(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  rs(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
  rs(D3DRS_POINTSIZE, kOneFloat);
  rs(D3DRS_POINTSIZE_MIN, kOneFloat);
  rs(D3DRS_POINTSCALE_A, kOneFloat);
  rs(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
  rs(D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF);
  rs(D3DRS_POINTSIZE_MAX, kSixtyFourFloat);
  rs(D3DRS_COLORWRITEENABLE, 0xF);
  rs(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  rs(D3DRS_POSITIONDEGREE, 3);
  rs(D3DRS_NORMALDEGREE, 1);
  rs(D3DRS_MINTESSELLATIONLEVEL, kOneFloat);
  rs(D3DRS_MAXTESSELLATIONLEVEL, kOneFloat);
  rs(D3DRS_ADAPTIVETESS_W, kOneFloat);
  rs(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP);
  rs(D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP);
  rs(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP);
  rs(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
  rs(D3DRS_COLORWRITEENABLE1, 0xF);
  rs(D3DRS_COLORWRITEENABLE2, 0xF);
  rs(D3DRS_COLORWRITEENABLE3, 0xF);
  rs(D3DRS_BLENDFACTOR, 0xFFFFFFFF);
  rs(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
  rs(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO);
  rs(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);

  for (int stage = 0; stage < kStages; ++stage) {
    auto &s = stageStates_[stage];
    s.fill(0);
    // Stage 0 modulates texture by current colour and takes alpha from the texture; every later
    // stage starts disabled. Each stage reads the texture coordinate set matching its own number.
    s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    s[D3DTSS_TEXCOORDINDEX] = DWORD(stage);
    s[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    s[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    s[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
  for (auto &s : samplerStates_) {
    s.fill(0);
    s[D3DSAMP_ADDRESSU] = s[D3DSAMP_ADDRESSV] = s[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    s[D3DSAMP_MAGFILTER] = s[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    s[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    s[D3DSAMP_MAXANISOTROPY] = 1;
  }
  world_ = view_ = projection_ = Identity();
  textureTransforms_.fill(Identity());
  // The default viewport covers the whole back buffer with depth from 0 to 1.
  viewport_ = {0, 0, parameters_.BackBufferWidth, parameters_.BackBufferHeight, 0.0f, 1.0f};
}

ULONG Device::AddRef() { return ++count_; }

// The count left is computed before Drop because Drop may delete the device, after which count_
// cannot be read.
ULONG Device::Release() {
  TraceReleaseOf("IDirect3DDevice9", count_ - 1);
  ULONG left = count_ - 1;
  Drop();
  return left;
}

void Device::Drop() {
  if (--count_ == 0)
    delete this;
}

HRESULT Device::TestCooperativeLevel() {
  Trace("TestCooperativeLevel");
  // The configured cooperative level is returned as is, so settings can make the device report
  // itself lost.
  return Settings().cooperativeLevel;
}

UINT Device::GetAvailableTextureMem() {
  UINT total = Settings().textureMemory;
  // The subtraction is guarded so the result never wraps: with 64 MB configured and 70 MB already
  // used, the answer is 0, not a huge unsigned value.
  return textureBytes_ >= total ? 0 : UINT(total - textureBytes_);
}

HRESULT Device::GetDirect3D(IDirect3D9 **direct3D) { return HandOut(direct3D_, direct3D); }

HRESULT Device::GetDeviceCaps(D3DCAPS9 *caps) {
  if (!caps)
    return D3DERR_INVALIDCALL;
  FillCaps(deviceType_, caps);
  return D3D_OK;
}

// The out-pointer is nulled before validation, so any failure leaves it null. Only swap chain 0
// and mono buffers exist, and on success the caller gets its own reference.
HRESULT Device::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                              IDirect3DSurface9 **surface) {
  Trace("GetBackBuffer", swapChain, backBuffer, DWORD(type));
  if (!surface)
    return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (swapChain != 0 || backBuffer >= backBuffers_.size() || type != D3DBACKBUFFER_TYPE_MONO)
    return D3DERR_INVALIDCALL;
  backBuffers_[backBuffer]->AddRef();
  *surface = backBuffers_[backBuffer];
  return D3D_OK;
}

// NOTFOUND here means the device was created without an automatic depth buffer.
HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9 **surface) {
  Trace("GetDepthStencilSurface");
  if (!surface)
    return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (!depthStencil_)
    return D3DERR_NOTFOUND;
  depthStencil_->AddRef();
  *surface = depthStencil_;
  return D3D_OK;
}

// The first back buffer goes to the device window's surface, which shows it; a window without
// a surface shows nothing. The picture is whole-window: rectangles and regions are not used.
HRESULT Device::Present(const RECT *, const RECT *, HWND destWindowOverride, const RGNDATA *) {
  Trace("Present");
  // A present inside a scene is refused, and a failing configured cooperative level reports the
  // device lost before anything is shown.
  if (inScene_)
    return D3DERR_INVALIDCALL;
  if (FAILED(Settings().cooperativeLevel))
    return D3DERR_DEVICELOST;
  // The opening is told of the present before the target's pixels and changes are read below.
  opening_->BeforePresent();
  HWND window = destWindowOverride ? destWindowOverride : window_;
  if (win32::WindowSurface *surface = win32::FindWindowSurface(window)) {
    RenderTarget &front = backBuffers_[0]->target();
    const std::uint32_t *pixels = front.pixels();
    // Each hand-over takes a fresh picture number. Shown is called with that number once the
    // surface has the image. If no surface is found, nothing is handed over and Present still
    // succeeds.
    const win32::ChangedTiles changes = front.HandOver(NextPictureNumber());
    surface->ShowImage(pixels, int(front.width()), int(front.height()), front.pitch(), &changes);
    front.Shown(changes.picture);
  }
  return D3D_OK;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DTexture9 **texture, HANDLE *sharedHandle) {
  Trace("CreateTexture", width, height, levels, Hex{usage}, format, pool);
  if (!texture)
    return D3DERR_INVALIDCALL;
  *texture = nullptr;
  const AdapterSettings &settings = Settings();
  bool sizeAllowed = width > 0 && height > 0 && width <= settings.maxTextureWidth &&
                     height <= settings.maxTextureHeight &&
                     (!settings.texturePow2Only || (IsPow2(width) && IsPow2(height))) &&
                     (!settings.textureSquareOnly || width == height);
  // Counts the halvings of the longer side down to 1. For 256x64 the loop sees 256, 128, ..., 2,
  // giving 8 steps and 9 levels. A requested level count of 0 passes the check below.
  UINT maxLevels = 1;
  for (UINT size = std::max(width, height); size > 1; size /= 2)
    ++maxLevels;
  bool formatAllowed = std::find(settings.textureFormats.begin(), settings.textureFormats.end(),
                                 format) != settings.textureFormats.end();
  // Shared handles, render-target or depth-stencil usage, and pools beyond scratch are refused
  // outright.
  if (!sizeAllowed || !formatAllowed || levels > maxLevels || sharedHandle ||
      (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) || pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  // The serial is taken even when the texture is then refused for lack of memory.
  auto *created =
      new Texture(this, width, height, levels, usage, format, pool, nextTextureSerial_++);
  // The size is known only after construction, so a texture that does not fit is built and then
  // dropped again.
  if (created->ByteSize() > GetAvailableTextureMem()) {
    created->Drop();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  textureBytes_ += created->ByteSize();
  *texture = created;
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9 **buffer, HANDLE *sharedHandle) {
  Trace("CreateVertexBuffer", length, Hex{usage}, Hex{fvf}, pool);
  if (!buffer)
    return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // Only a zero length and a shared handle are refused; usage, FVF and pool are stored unchecked.
  if (length == 0 || sharedHandle)
    return D3DERR_INVALIDCALL;
  *buffer = new VertexBuffer(this, length, usage, fvf, pool);
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9 **buffer, HANDLE *sharedHandle) {
  Trace("CreateIndexBuffer", length, Hex{usage}, format, pool);
  if (!buffer)
    return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // Index buffers must hold 16- or 32-bit indices, which is what DrawIndexedPrimitive reads from
  // them.
  if (length == 0 || sharedHandle || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  *buffer = new IndexBuffer(this, length, usage, format, pool);
  return D3D_OK;
}

HRESULT Device::BeginScene() {
  Trace("BeginScene");
  // Scenes do not nest: a second BeginScene without EndScene fails, as does EndScene without
  // BeginScene.
  if (inScene_)
    return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  Trace("EndScene");
  if (!inScene_)
    return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT *rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil) {
  Trace("Clear", count, Hex{flags}, Hex{color}, z, stencil);
  // At least one known flag and no unknown one must be set. A non-zero rectangle count needs a
  // rectangle array.
  if ((count != 0 && !rects) || flags == 0 ||
      (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
    return D3DERR_INVALIDCALL;
  // Depth or stencil clears need the depth surface, which is dereferenced in the lambda below.
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthStencil_)
    return D3DERR_INVALIDCALL;
  RenderTarget &target = backBuffers_[0]->target();
  // Every clear is limited to the viewport clipped to the target. A viewport smaller than the
  // target therefore never yields a whole clear.
  RECT area = Intersect({LONG(viewport_.X), LONG(viewport_.Y), LONG(viewport_.X + viewport_.Width),
                         LONG(viewport_.Y + viewport_.Height)},
                        {0, 0, LONG(target.width()), LONG(target.height())});
  auto clear = [&](const RECT &part) {
    // A clear of the whole target waits for the draws that follow (see ColorBuffer), and may
    // begin a frame that repeats the last one's opening.
    const bool whole = part.left == 0 && part.top == 0 && part.right == LONG(target.width()) &&
                       part.bottom == LONG(target.height());
    // With a full-target viewport and no rectangles, the area is {0,0,width,height}, so the colour
    // clear goes to ClearWhole. Any smaller part makes the opening forget what it holds, finishes
    // any pending clear, and fills the pixels at once.
    if ((flags & D3DCLEAR_TARGET) && whole)
      opening_->ClearWhole(color);
    else if (flags & D3DCLEAR_TARGET) {
      opening_->Forget();
      target.FinishClear();
      FillColor(target.Buffer(), part, color);
    }
    // The depth buffer rows are the target's width, and z is clamped into [0, 1] before filling.
    if (flags & D3DCLEAR_ZBUFFER)
      FillDepth({depthStencil_->depth.data(), int(target.width())}, part,
                std::clamp(z, 0.0f, 1.0f));
  };
  if (count == 0) {
    clear(area);
    return D3D_OK;
  }
  for (DWORD i = 0; i < count; ++i)
    clear(Intersect(area, {rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}));
  return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *matrix) {
  Trace("SetTransform", state);
  if (!matrix)
    return D3DERR_INVALIDCALL;
  // Only world, view, projection and the eight texture matrices are kept; any other transform type
  // is refused.
  if (state == D3DTS_WORLD)
    world_ = *matrix;
  else if (state == D3DTS_VIEW)
    view_ = *matrix;
  else if (state == D3DTS_PROJECTION)
    projection_ = *matrix;
  else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
    textureTransforms_[state - D3DTS_TEXTURE0] = *matrix;
  else
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX *matrix) {
  Trace("GetTransform", state);
  if (!matrix)
    return D3DERR_INVALIDCALL;
  if (state == D3DTS_WORLD)
    *matrix = world_;
  else if (state == D3DTS_VIEW)
    *matrix = view_;
  else if (state == D3DTS_PROJECTION)
    *matrix = projection_;
  else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
    *matrix = textureTransforms_[state - D3DTS_TEXTURE0];
  else
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9 *viewport) {
  if (!viewport)
    return D3DERR_INVALIDCALL;
  // Tracing reads the viewport's fields, so it must come after the null check.
  Trace("SetViewport", viewport->X, viewport->Y, viewport->Width, viewport->Height, viewport->MinZ,
        viewport->MaxZ);
  const RenderTarget &target = backBuffers_[0]->target();
  // The sums are done in 64 bits so they cannot wrap. In 32 bits, X = 0xFFFFFFF0 with Width = 0x20
  // would wrap to 0x10 and pass the bounds check. MinZ and MaxZ are not checked.
  std::uint64_t right = std::uint64_t(viewport->X) + viewport->Width;
  std::uint64_t bottom = std::uint64_t(viewport->Y) + viewport->Height;
  if (right > target.width() || bottom > target.height() || viewport->Width == 0 ||
      viewport->Height == 0)
    return D3DERR_INVALIDCALL;
  viewport_ = *viewport;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9 *viewport) {
  if (!viewport)
    return D3DERR_INVALIDCALL;
  *viewport = viewport_;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9 *material) {
  Trace("SetMaterial");
  if (!material)
    return D3DERR_INVALIDCALL;
  material_ = *material;
  return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9 *material) {
  if (!material)
    return D3DERR_INVALIDCALL;
  *material = material_;
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  Trace("SetRenderState", state, value);
  // The state number is checked only against the array's size; the value is stored as given.
  if (DWORD(state) >= renderStates_.size())
    return D3DERR_INVALIDCALL;
  renderStates_[state] = value;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD *value) {
  Trace("GetRenderState", state);
  if (!value || DWORD(state) >= renderStates_.size())
    return D3DERR_INVALIDCALL;
  *value = renderStates_[state];
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9 *texture) {
  // The interface pointer is cast straight to this code's Texture type, and the stage is
  // bounds-checked before the slot is touched.
  auto *ours = static_cast<Texture *>(texture);
  Trace("SetTexture", stage, ours);
  if (stage >= DWORD(kStages))
    return D3DERR_INVALIDCALL;
  Hold(textures_[stage], ours);
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9 **texture) {
  if (!texture || stage >= DWORD(kStages))
    return D3DERR_INVALIDCALL;
  *texture = textures_[stage];
  if (*texture)
    (*texture)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  Trace("SetTextureStageState", stage, type, value);
  // The type is bounded by stage 0's array, since every stage's array has the same size.
  if (stage >= DWORD(kStages) || DWORD(type) >= stageStates_[0].size())
    return D3DERR_INVALIDCALL;
  stageStates_[stage][type] = value;
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD *value) {
  Trace("GetTextureStageState", stage, type);
  if (!value || stage >= DWORD(kStages) || DWORD(type) >= stageStates_[0].size())
    return D3DERR_INVALIDCALL;
  *value = stageStates_[stage][type];
  return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  Trace("SetSamplerState", sampler, type, value);
  if (sampler >= DWORD(kSamplers) || DWORD(type) >= samplerStates_[0].size())
    return D3DERR_INVALIDCALL;
  samplerStates_[sampler][type] = value;
  return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD *value) {
  Trace("GetSamplerState", sampler, type);
  if (!value || sampler >= DWORD(kSamplers) || DWORD(type) >= samplerStates_[0].size())
    return D3DERR_INVALIDCALL;
  *value = samplerStates_[sampler][type];
  return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf) {
  Trace("SetFVF", Hex{fvf});
  // Any FVF is accepted here; it is validated at draw time through VertexLayoutOf.
  fvf_ = fvf;
  return D3D_OK;
}

HRESULT Device::GetFVF(DWORD *fvf) {
  if (!fvf)
    return D3DERR_INVALIDCALL;
  *fvf = fvf_;
  return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9 *buffer, UINT offset,
                                UINT stride) {
  Trace("SetStreamSource", stream, offset, stride);
  // Only stream 0 exists. Offset and stride are stored unchecked and are checked by the draw calls
  // against the buffer's size.
  if (stream != 0)
    return D3DERR_INVALIDCALL;
  Hold(stream_, static_cast<VertexBuffer *>(buffer));
  streamOffset_ = offset;
  streamStride_ = stride;
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9 *indices) {
  Trace("SetIndices");
  Hold(indices_, static_cast<IndexBuffer *>(indices));
  return D3D_OK;
}

// Only stage 0, sampler 0 and texture 0 feed the draw state. The clip rectangle is the viewport
// cut to the target, as in Clear.
DrawState Device::BuildDrawState() const {
  DrawState s;
  RenderTarget &target = backBuffers_[0]->target();
  s.target = target.Buffer();
  // Depth is in effect only when a depth surface exists and ZENABLE is not false. Depth writes
  // follow the same condition.
  bool depthOn = depthStencil_ && renderStates_[D3DRS_ZENABLE] != D3DZB_FALSE;
  if (depthOn)
    s.depth = {depthStencil_->depth.data(), int(target.width())};
  s.clip = ClipRect::Of(
      Intersect({LONG(viewport_.X), LONG(viewport_.Y), LONG(viewport_.X + viewport_.Width),
                 LONG(viewport_.Y + viewport_.Height)},
                {0, 0, LONG(target.width()), LONG(target.height())}));
  if (textures_[0]) {
    s.hasTexture = true;
    s.textureSerial = textures_[0]->serial();
    s.textureVersion = textures_[0]->version();
    s.texture = textures_[0]->View();
  }
  const auto &sampler = samplerStates_[0];
  // Any filter numbered at or above linear, anisotropic included, counts as linear.
  s.magLinear = sampler[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
  s.minLinear = sampler[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
  const auto &stage = stageStates_[0];
  s.colorOp = stage[D3DTSS_COLOROP];
  s.colorArg1 = stage[D3DTSS_COLORARG1];
  s.colorArg2 = stage[D3DTSS_COLORARG2];
  s.alphaOp = stage[D3DTSS_ALPHAOP];
  s.alphaArg1 = stage[D3DTSS_ALPHAARG1];
  s.alphaArg2 = stage[D3DTSS_ALPHAARG2];
  s.textureFactor = renderStates_[D3DRS_TEXTUREFACTOR];
  s.alphaTest = renderStates_[D3DRS_ALPHATESTENABLE] != FALSE;
  s.alphaFunc = renderStates_[D3DRS_ALPHAFUNC];
  s.alphaRef = renderStates_[D3DRS_ALPHAREF];
  s.depthTest = depthOn;
  // Off, the test's function decides nothing: left at its default, it tells no draws apart.
  if (depthOn)
    s.depthFunc = renderStates_[D3DRS_ZFUNC];
  s.depthWrite = depthOn && renderStates_[D3DRS_ZWRITEENABLE] != FALSE;
  s.blend = renderStates_[D3DRS_ALPHABLENDENABLE] != FALSE;
  s.srcBlend = renderStates_[D3DRS_SRCBLEND];
  s.destBlend = renderStates_[D3DRS_DESTBLEND];
  s.blendOp = renderStates_[D3DRS_BLENDOP];
  s.cullMode = renderStates_[D3DRS_CULLMODE];
  s.flatShading = renderStates_[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  return s;
}

HRESULT Device::Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const std::uint8_t *vertices,
                     UINT stride, const std::uint8_t *indices, bool indices32, INT baseVertex,
                     UINT vertexLimit) {
  if (!inScene_)
    return D3DERR_INVALIDCALL;
  // Only the low 16 bits of the texture-coordinate index pick the coordinate set for the vertex
  // layout.
  VertexLayout layout = VertexLayoutOf(fvf_, stageStates_[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF);
  // Drawable runs before VerticesOf, so the product of primitive count and three cannot overflow.
  if (!layout.valid || stride < layout.size || !vertices || !Drawable(primitiveCount, stride))
    return D3DERR_INVALIDCALL;
  UINT vertexCount = VerticesOf(type, primitiveCount);
  if (type != D3DPT_TRIANGLELIST && type != D3DPT_TRIANGLESTRIP && type != D3DPT_TRIANGLEFAN)
    return D3DERR_INVALIDCALL;
  // A zero-primitive draw succeeds only after all the checks above have passed.
  if (primitiveCount == 0)
    return D3D_OK;
  DrawState state = BuildDrawState();
  // Non-solid fill modes are accepted but draw nothing.
  if (renderStates_[D3DRS_FILLMODE] != D3DFILL_SOLID)
    return D3D_OK;
  VertexProcessing processing{layout,
                              world_,
                              view_,
                              projection_,
                              viewport_,
                              material_,
                              renderStates_[D3DRS_LIGHTING] != FALSE,
                              renderStates_[D3DRS_AMBIENT]};
  // draw_ is reused across calls, so its vectors keep their capacity from one draw to the next.
  draw_.vertices.resize(vertexCount);
  draw_.valid.resize(vertexCount);
  for (UINT i = 0; i < vertexCount; ++i) {
    // Without indices, the vertex number is the loop position; otherwise it is read from the 16-
    // or 32-bit index array.
    std::int64_t index = i;
    if (indices)
      index = indices32 ? std::int64_t(reinterpret_cast<const std::uint32_t *>(indices)[i])
                        : std::int64_t(reinterpret_cast<const std::uint16_t *>(indices)[i]);
    // The index plus baseVertex is checked in 64 bits against vertexLimit. A 16-bit index 5 with
    // baseVertex -10 gives -5 and fails the whole call, and nothing is drawn even if earlier
    // vertices were processed.
    index += baseVertex;
    if (index < 0 || std::uint64_t(index) >= vertexLimit)
      return D3DERR_INVALIDCALL;
    // Process reports per vertex whether it produced a usable result. That flag is kept beside the
    // vertex.
    draw_.valid[i] = processing.Process(vertices + std::size_t(index) * stride, &draw_.vertices[i]);
  }
  draw_.state = state;
  draw_.type = type;
  draw_.primitiveCount = primitiveCount;
  opening_->Draw(draw_);
  return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  Trace("DrawPrimitive", type, startVertex, primitiveCount);
  // A bound stream with non-zero stride is required, which also keeps VerticesIn from dividing by
  // zero.
  if (!stream_ || streamStride_ == 0 || !Drawable(primitiveCount, streamStride_))
    return D3DERR_INVALIDCALL;
  const UINT limit = VerticesIn(*stream_, streamOffset_, streamStride_);
  // The range is checked in 64 bits. For a 240-byte buffer at stride 24 there are 10 vertices:
  // start 4 with a 4-triangle strip needs 6, giving 10, which fits.
  if (std::uint64_t(startVertex) + VerticesOf(type, primitiveCount) > limit)
    return D3DERR_INVALIDCALL;
  // The pointer is already advanced by startVertex, so the limit passed is what remains past it:
  // 10 - 4 = 6 in the example above.
  return Draw(type, primitiveCount,
              stream_->bytes().data() + streamOffset_ + std::size_t(startVertex) * streamStride_,
              streamStride_, nullptr, false, 0, limit - startVertex);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex,
                                     UINT minVertexIndex, UINT numVertices, UINT startIndex,
                                     UINT primitiveCount) {
  Trace("DrawIndexedPrimitive", type, baseVertexIndex, startIndex, primitiveCount);
  if (!stream_ || streamStride_ == 0 || !indices_ || !Drawable(primitiveCount, streamStride_))
    return D3DERR_INVALIDCALL;
  const bool wide = indices_->format() == D3DFMT_INDEX32;
  // The index size depends only on the index buffer's format.
  const std::uint64_t indexSize = wide ? 4 : 2;
  const auto &indexBytes = indices_->bytes();
  // The index range is checked in bytes and in 64 bits. For example, start 10 and a 2-triangle
  // list at 2 bytes each need (10 + 6) * 2 = 32 bytes.
  if ((std::uint64_t(startIndex) + VerticesOf(type, primitiveCount)) * indexSize >
      indexBytes.size())
    return D3DERR_INVALIDCALL;
  // The vertices the call says it uses must lie in the stream; each index is checked as it is read.
  const UINT limit = VerticesIn(*stream_, streamOffset_, streamStride_);
  // A negative base plus the minimum index must not fall before the stream, and numVertices from
  // there must fit in it.
  const std::int64_t firstVertex = std::int64_t(baseVertexIndex) + minVertexIndex;
  if (firstVertex < 0 || firstVertex + numVertices > limit)
    return D3DERR_INVALIDCALL;
  // The vertex pointer starts at the stream offset, not at the base vertex, so Draw checks each
  // index plus the base against the whole stream's limit.
  return Draw(type, primitiveCount, stream_->bytes().data() + streamOffset_, streamStride_,
              indexBytes.data() + startIndex * indexSize, wide, baseVertexIndex, limit);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void *vertexData,
                                UINT vertexStride) {
  Trace("DrawPrimitiveUP", type, primitiveCount, vertexStride);
  // No length is known for user vertex data. The limit is therefore the largest UINT, and
  // sequential vertex numbers never reach it.
  return Draw(type, primitiveCount, static_cast<const std::uint8_t *>(vertexData), vertexStride,
              nullptr, false, 0, 0xFFFFFFFF);
}

} // namespace d3d9
