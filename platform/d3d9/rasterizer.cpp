#include "platform/d3d9/rasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3d9/dirty_tiles.h"
#include "platform/d3d9/pixel_kernels.h"

namespace d3d9 {
namespace {

// Vertex positions are snapped to 1/256 pixel; coverage is then decided in exact integers.
constexpr double kSubpixel = 256.0;
// Coordinates beyond this many pixels are not drawn (they would overflow the edge arithmetic).
constexpr double kMaxCoordinate = 1 << 20;
// Pixels are shaded in chunks of this many, stage by stage, through small buffers.
constexpr int kChunk = 64;
static_assert(kChunk % DirtyTiles::kSize == 0, "a chunk of a row marks whole tiles");
// 32.32 fixed-point texel coordinates.
constexpr double kTexelOne = 4294967296.0;
// A nudge of about 2^-20 texel so that a coordinate computed a hair below a texel boundary
// (as 1:1 quads hit exactly) still lands on the texel it means.
constexpr std::int64_t kTexelNudge = 1 << 12;

constexpr std::uint32_t kWhite = 0xFFFFFFFF;

std::uint32_t Channel(std::uint32_t color, int shift) { return (color >> shift) & 0xFF; }

std::uint32_t Pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

template <class Op> std::uint32_t PerChannel(std::uint32_t x, std::uint32_t y, Op op) {
  return Pack(op(Channel(x, 24), Channel(y, 24)), op(Channel(x, 16), Channel(y, 16)),
              op(Channel(x, 8), Channel(y, 8)), op(Channel(x, 0), Channel(y, 0)));
}

std::uint32_t ReplicateAlpha(std::uint32_t color) { return (color >> 24) * 0x01010101u; }

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// Most coordinates already lie within the texture; they skip the division.
std::int64_t PositiveMod(std::int64_t a, std::int64_t m) {
  if (a >= 0 && a < m)
    return a;
  std::int64_t r = a % m;
  return r < 0 ? r + m : r;
}

struct Plane {
  double at = 0;
  double dx = 0;
  double dy = 0;
  double Eval(double x, double y) const { return at + dx * x + dy * y; }
};

struct Point {
  double x;
  double y;
};

// The plane through three values at three points, with (0, 0) at the first point.
Plane MakePlane(const Point (&p)[3], double v0, double v1, double v2) {
  double e1x = p[1].x - p[0].x, e1y = p[1].y - p[0].y;
  double e2x = p[2].x - p[0].x, e2y = p[2].y - p[0].y;
  double det = e1x * e2y - e2x * e1y;
  Plane plane;
  plane.dx = ((v1 - v0) * e2y - (v2 - v0) * e1y) / det;
  plane.dy = ((v2 - v0) * e1x - (v1 - v0) * e2x) / det;
  plane.at = v0;
  return plane;
}

enum class CombineKind { Modulate, Diffuse, Generic };
enum class WriteKind { Copy, Over, Generic };

// The writers of spans.
enum class SpanWriter {
  // Texels straight from one texture row, copied.
  kCopyTexels,
  // Texture times one colour blended over, in one kernel: texels straight from one texture row,
  // or else fetched a chunk at a time when the colour is not white.
  kBlendOver,
  // kBlendOver onto the put-off clear's colour, which it does not read; the marking one marks
  // the tiles it changes dirty as it writes (the row still holds the last picture).
  kBlendOnto,
  kBlendOntoMarking,
  // A chunk at a time through stage 0, the alpha and depth tests and the blend.
  kShadeChunks,
};

// Only a writer that writes every pixel of its span, none of them made from what the span held,
// goes onto the put-off clear (a span over a whole row that waits for it), taking the clear
// colour in its stride; before any other the row is cleared.
constexpr bool TakesClearInStride(SpanWriter writer) {
  return writer == SpanWriter::kCopyTexels || writer == SpanWriter::kBlendOnto ||
         writer == SpanWriter::kBlendOntoMarking;
}

constexpr bool MarksAsItWrites(SpanWriter writer) {
  return writer == SpanWriter::kBlendOntoMarking;
}

// What a span is, as the choice of its writer sees it.
struct SpanKind {
  // Its texels stand in one texture row.
  bool direct;
  // It covers a whole row that waits for the put-off clear.
  bool wholeWaitingRow;
  // The target keeps dirty tiles and not all of the span's row are dirty yet.
  bool marking;
};

// A case of a triangle's first-match table of writers: the writer of a span that is all that the
// case asks for (a false asks nothing).
struct SpanWriterCase {
  SpanKind needs;
  SpanWriter writer;
  bool Matches(const SpanKind &span) const {
    return (!needs.direct || span.direct) && (!needs.wholeWaitingRow || span.wholeWaitingRow) &&
           (!needs.marking || span.marking);
  }
};

// One span as its writer takes it.
struct Span {
  int y;
  int x0;
  int x1;
  // The target's row y.
  std::uint32_t *row;
  // The span's texels as they stand in the texture, or null when they are fetched.
  const std::uint32_t *texels;
  // What a span onto the put-off clear blends onto.
  std::uint32_t under;
};

// Everything a triangle needs to shade its pixels, set up once.
class Shader {
public:
  Shader(const DrawState &state, const ScreenVertex *const (&v)[3], const Point (&p)[3],
         D3DCOLOR flatColor);
  void ShadeSpan(int y, int x0, int x1) const;

private:
  void ChooseSpanWriters(const DrawState &state);
  SpanWriter WriterOf(const SpanKind &span) const;
  void WriteSpan(SpanWriter writer, const Span &span) const;
  void TakeClear(std::uint32_t *row, int y, bool onto) const;
  void CopyTexels(const Span &span) const;
  void BlendOver(const Span &span) const;
  void BlendOnto(const Span &span) const;
  void BlendOntoMarking(const Span &span) const;
  void ShadeChunks(const Span &span) const;
  template <class Kernel> void ForEachBlendRun(const Span &span, Kernel kernel) const;
  double X(int x) const { return x - originX_; }
  double Y(int y) const { return y - originY_; }
  const std::uint32_t *FetchTexels(int x, int y, int n, std::uint32_t *buffer) const;
  void FetchAffinePoint(int x, int y, int n, std::uint32_t *out) const;
  void FetchAffineLinear(int x, int y, int n, std::uint32_t *out) const;
  void FetchPerspective(int x, int y, int n, std::uint32_t *out) const;
  std::uint32_t Bilinear(std::int64_t u, std::int64_t v) const;
  void InterpolateColors(int x, int y, int n, std::uint32_t *out) const;
  const std::uint32_t *DirectTexels(int x, int y, int n) const;
  const std::uint32_t *Combine(const std::uint32_t *tex, const std::uint32_t *diffuse, int n,
                               std::uint32_t *out) const;
  void CombineGeneric(const std::uint32_t *tex, const std::uint32_t *diffuse, int n,
                      std::uint32_t *out) const;
  bool AlphaTest(const std::uint32_t *src, int n, std::uint8_t *cover) const;
  bool DepthTest(int x, int y, int n, std::uint8_t *cover, bool masked) const;
  void Write(std::uint32_t *dst, const std::uint32_t *src, const std::uint8_t *cover, bool masked,
             int n) const;
  void BlendGeneric(std::uint32_t *dst, const std::uint32_t *src, const std::uint8_t *cover,
                    bool masked, int n) const;

  const DrawState &state_;
  double originX_;
  double originY_;
  bool perspective_;
  Plane u_, v_, z_, w_, r_, g_, b_, a_;
  bool constantColor_;
  D3DCOLOR color_;
  bool linear_;
  std::int64_t uLimit_;
  std::int64_t vLimit_;
  CombineKind combine_;
  WriteKind write_;
  // Spans that go to the target through one kernel when their texels lie in one texture row.
  bool directSpans_;
  // The first-match table of the spans' writers; its last case takes any span.
  std::array<SpanWriterCase, 4> writers_;
  int writerCount_ = 0;
};

DWORD StageArg(DWORD arg) {
  // On stage 0 the current colour is the diffuse colour.
  return (arg & D3DTA_SELECTMASK) == D3DTA_CURRENT ? (arg & ~D3DTA_SELECTMASK) | D3DTA_DIFFUSE
                                                   : arg;
}

bool IsTextureTimesDiffuse(DWORD op, DWORD arg1, DWORD arg2) {
  arg1 = StageArg(arg1);
  arg2 = StageArg(arg2);
  return op == D3DTOP_MODULATE && ((arg1 == D3DTA_TEXTURE && arg2 == D3DTA_DIFFUSE) ||
                                   (arg1 == D3DTA_DIFFUSE && arg2 == D3DTA_TEXTURE));
}

bool SelectsDiffuse(DWORD op, DWORD arg1, DWORD arg2) {
  return op == D3DTOP_DISABLE || (op == D3DTOP_SELECTARG1 && StageArg(arg1) == D3DTA_DIFFUSE) ||
         (op == D3DTOP_SELECTARG2 && StageArg(arg2) == D3DTA_DIFFUSE);
}

CombineKind ChooseCombine(const DrawState &s) {
  // With no texture bound the stage gives the diffuse colour.
  if (!s.hasTexture)
    return CombineKind::Diffuse;
  if (IsTextureTimesDiffuse(s.colorOp, s.colorArg1, s.colorArg2) &&
      IsTextureTimesDiffuse(s.alphaOp, s.alphaArg1, s.alphaArg2))
    return CombineKind::Modulate;
  bool colorDiffuse =
      s.colorOp == D3DTOP_DISABLE || SelectsDiffuse(s.colorOp, s.colorArg1, s.colorArg2);
  bool alphaDiffuse =
      s.colorOp == D3DTOP_DISABLE || SelectsDiffuse(s.alphaOp, s.alphaArg1, s.alphaArg2);
  return colorDiffuse && alphaDiffuse ? CombineKind::Diffuse : CombineKind::Generic;
}

WriteKind ChooseWrite(const DrawState &s) {
  if (!s.blend)
    return WriteKind::Copy;
  if (s.srcBlend == D3DBLEND_SRCALPHA && s.destBlend == D3DBLEND_INVSRCALPHA &&
      s.blendOp == D3DBLENDOP_ADD)
    return WriteKind::Over;
  return WriteKind::Generic;
}

Shader::Shader(const DrawState &state, const ScreenVertex *const (&v)[3], const Point (&p)[3],
               D3DCOLOR flatColor)
    : state_(state), originX_(p[0].x), originY_(p[0].y) {
  perspective_ = !(v[0]->rhw == v[1]->rhw && v[1]->rhw == v[2]->rhw);
  auto plane = [&](auto value) {
    auto weighted = [&](int i) { return perspective_ ? value(*v[i]) * v[i]->rhw : value(*v[i]); };
    return MakePlane(p, weighted(0), weighted(1), weighted(2));
  };
  double texW = state.hasTexture ? state.texture.width : 1;
  double texH = state.hasTexture ? state.texture.height : 1;
  u_ = plane([&](const ScreenVertex &s) { return double(s.u) * texW; });
  v_ = plane([&](const ScreenVertex &s) { return double(s.v) * texH; });
  z_ = MakePlane(p, v[0]->z, v[1]->z, v[2]->z);
  w_ = MakePlane(p, v[0]->rhw, v[1]->rhw, v[2]->rhw);
  constantColor_ =
      state.flatShading || (v[0]->diffuse == v[1]->diffuse && v[1]->diffuse == v[2]->diffuse);
  color_ = state.flatShading ? flatColor : v[0]->diffuse;
  if (!constantColor_) {
    r_ = plane([](const ScreenVertex &s) { return double(Channel(s.diffuse, 16)); });
    g_ = plane([](const ScreenVertex &s) { return double(Channel(s.diffuse, 8)); });
    b_ = plane([](const ScreenVertex &s) { return double(Channel(s.diffuse, 0)); });
    a_ = plane([](const ScreenVertex &s) { return double(Channel(s.diffuse, 24)); });
  }
  // Minification when a pixel covers more than one texel.
  double texelsPerPixel = std::abs(u_.dx * v_.dy - u_.dy * v_.dx);
  if (perspective_)
    texelsPerPixel /= double(v[0]->rhw) * v[0]->rhw;
  linear_ = texelsPerPixel > 1.0 ? state.minLinear : state.magLinear;
  uLimit_ = std::int64_t(texW) << 32;
  vLimit_ = std::int64_t(texH) << 32;
  combine_ = ChooseCombine(state);
  write_ = ChooseWrite(state);
  ChooseSpanWriters(state);
}

// Texture times one colour, untested, is what a kernel makes from texels and that colour; it
// takes them straight from the texture row where it can, and fetched texels only under a colour
// that is not white. The cases run from the fastest writer to the one that writes anything.
void Shader::ChooseSpanWriters(const DrawState &state) {
  const bool plainPixels = combine_ == CombineKind::Modulate && constantColor_ &&
                           !state.alphaTest && !(state.depthTest && state.depth.values);
  const bool over = plainPixels && write_ == WriteKind::Over;
  const bool copy = plainPixels && write_ == WriteKind::Copy && color_ == kWhite;
  directSpans_ = over || copy;
  const bool blendsDirectOnly = color_ == kWhite;
  if (copy)
    writers_[writerCount_++] = {{true, false, false}, SpanWriter::kCopyTexels};
  if (over) {
    writers_[writerCount_++] = {{blendsDirectOnly, true, true}, SpanWriter::kBlendOntoMarking};
    writers_[writerCount_++] = {{blendsDirectOnly, true, false}, SpanWriter::kBlendOnto};
    writers_[writerCount_++] = {{blendsDirectOnly, false, false}, SpanWriter::kBlendOver};
  }
  writers_[writerCount_++] = {{false, false, false}, SpanWriter::kShadeChunks};
}

SpanWriter Shader::WriterOf(const SpanKind &span) const {
  int i = 0;
  while (!writers_[i].Matches(span))
    ++i;
  return writers_[i].writer;
}

// 32.32 fixed point of a texel coordinate or step; a value too large to wrap sensibly (beyond
// a billion texels, or not a number) counts as 0.
std::int64_t Fixed(double value) {
  double scaled = value * kTexelOne;
  return std::abs(scaled) < 4e18 ? std::llrint(scaled) : 0;
}

std::int64_t ToTexelFixed(double coordinate) { return Fixed(coordinate) + kTexelNudge; }

void Shader::FetchAffinePoint(int x, int y, int n, std::uint32_t *out) const {
  const TextureView &t = state_.texture;
  std::int64_t u = PositiveMod(ToTexelFixed(u_.Eval(X(x), Y(y))), uLimit_);
  std::int64_t v = PositiveMod(ToTexelFixed(v_.Eval(X(x), Y(y))), vLimit_);
  std::int64_t du = PositiveMod(Fixed(u_.dx), uLimit_);
  std::int64_t dv = PositiveMod(Fixed(v_.dx), vLimit_);
  if (dv == 0) {
    const std::uint32_t *row = t.texels + (v >> 32) * t.pitch;
    for (int i = 0; i < n; ++i) {
      out[i] = row[u >> 32];
      u += du;
      u -= u >= uLimit_ ? uLimit_ : 0;
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    out[i] = t.texels[(v >> 32) * t.pitch + (u >> 32)];
    u += du;
    u -= u >= uLimit_ ? uLimit_ : 0;
    v += dv;
    v -= v >= vLimit_ ? vLimit_ : 0;
  }
}

std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
  std::uint32_t rb = (((a & 0xFF00FF) * (256 - f) + (b & 0xFF00FF) * f) >> 8) & 0xFF00FF;
  std::uint32_t ag =
      ((((a >> 8) & 0xFF00FF) * (256 - f) + ((b >> 8) & 0xFF00FF) * f) >> 8) & 0xFF00FF;
  return rb | (ag << 8);
}

// Texel centres lie at i + 0.5; u and v are already moved back by half a texel and wrapped.
std::uint32_t Shader::Bilinear(std::int64_t u, std::int64_t v) const {
  const TextureView &t = state_.texture;
  int x0 = int(u >> 32), y0 = int(v >> 32);
  int x1 = x0 + 1 == t.width ? 0 : x0 + 1;
  int y1 = y0 + 1 == t.height ? 0 : y0 + 1;
  std::uint32_t fx = std::uint32_t(u >> 24) & 0xFF, fy = std::uint32_t(v >> 24) & 0xFF;
  const std::uint32_t *row0 = t.texels + y0 * t.pitch, *row1 = t.texels + y1 * t.pitch;
  return Lerp(Lerp(row0[x0], row0[x1], fx), Lerp(row1[x0], row1[x1], fx), fy);
}

void Shader::FetchAffineLinear(int x, int y, int n, std::uint32_t *out) const {
  std::int64_t u = PositiveMod(ToTexelFixed(u_.Eval(X(x), Y(y)) - 0.5), uLimit_);
  std::int64_t v = PositiveMod(ToTexelFixed(v_.Eval(X(x), Y(y)) - 0.5), vLimit_);
  std::int64_t du = PositiveMod(Fixed(u_.dx), uLimit_);
  std::int64_t dv = PositiveMod(Fixed(v_.dx), vLimit_);
  for (int i = 0; i < n; ++i) {
    out[i] = Bilinear(u, v);
    u += du;
    u -= u >= uLimit_ ? uLimit_ : 0;
    v += dv;
    v -= v >= vLimit_ ? vLimit_ : 0;
  }
}

void Shader::FetchPerspective(int x, int y, int n, std::uint32_t *out) const {
  const TextureView &t = state_.texture;
  double half = linear_ ? 0.5 : 0.0;
  for (int i = 0; i < n; ++i) {
    double px = X(x + i), py = Y(y);
    double w = w_.Eval(px, py);
    if (!(w > 0)) {
      out[i] = 0;
      continue;
    }
    std::int64_t u = PositiveMod(ToTexelFixed(u_.Eval(px, py) / w - half), uLimit_);
    std::int64_t v = PositiveMod(ToTexelFixed(v_.Eval(px, py) / w - half), vLimit_);
    out[i] = linear_ ? Bilinear(u, v) : t.texels[(v >> 32) * t.pitch + (u >> 32)];
  }
}

const std::uint32_t *Shader::FetchTexels(int x, int y, int n, std::uint32_t *buffer) const {
  if (perspective_) {
    FetchPerspective(x, y, n, buffer);
    return buffer;
  }
  if (linear_) {
    FetchAffineLinear(x, y, n, buffer);
    return buffer;
  }
  if (const std::uint32_t *direct = DirectTexels(x, y, n))
    return direct;
  FetchAffinePoint(x, y, n, buffer);
  return buffer;
}

std::uint32_t ClampChannel(double value) {
  return value <= 0 ? 0 : value >= 255 ? 255 : std::uint32_t(value + 0.5);
}

void Shader::InterpolateColors(int x, int y, int n, std::uint32_t *out) const {
  for (int i = 0; i < n; ++i) {
    double px = X(x + i), py = Y(y);
    double scale = perspective_ ? 1.0 / w_.Eval(px, py) : 1.0;
    out[i] = Pack(ClampChannel(a_.Eval(px, py) * scale), ClampChannel(r_.Eval(px, py) * scale),
                  ClampChannel(g_.Eval(px, py) * scale), ClampChannel(b_.Eval(px, py) * scale));
  }
}

void ModulateArrays(const std::uint32_t *tex, const std::uint32_t *color, int n,
                    std::uint32_t *out) {
  for (int i = 0; i < n; ++i)
    out[i] = PerChannel(tex[i], color[i], Mul255);
}

const std::uint32_t *Shader::Combine(const std::uint32_t *tex, const std::uint32_t *diffuse, int n,
                                     std::uint32_t *out) const {
  switch (combine_) {
  case CombineKind::Modulate:
    if (!diffuse) {
      if (color_ == kWhite)
        return tex;
      Kernels().modulateConstant(tex, color_, n, out);
    } else {
      ModulateArrays(tex, diffuse, n, out);
    }
    return out;
  case CombineKind::Diffuse:
    if (!diffuse) {
      std::fill_n(out, n, color_);
      return out;
    }
    return diffuse;
  case CombineKind::Generic:
    CombineGeneric(tex, diffuse, n, out);
    return out;
  }
  return out;
}

// One argument of the stage for n pixels.
void ResolveArg(DWORD arg, const std::uint32_t *tex, const std::uint32_t *diffuse,
                std::uint32_t constant, D3DCOLOR factor, int n, std::uint32_t *out) {
  DWORD source = StageArg(arg) & D3DTA_SELECTMASK;
  if (source == D3DTA_TEXTURE)
    std::copy_n(tex, n, out);
  else if (source == D3DTA_DIFFUSE && diffuse)
    std::copy_n(diffuse, n, out);
  else
    std::fill_n(out, n, source == D3DTA_DIFFUSE ? constant : source == D3DTA_TFACTOR ? factor : 0u);
  if (arg & D3DTA_ALPHAREPLICATE)
    for (int i = 0; i < n; ++i)
      out[i] = ReplicateAlpha(out[i]);
  if (arg & D3DTA_COMPLEMENT)
    for (int i = 0; i < n; ++i)
      out[i] = ~out[i];
}

template <class Op>
void ApplyOp(const std::uint32_t *a1, const std::uint32_t *a2, int n, std::uint32_t *out, Op op) {
  for (int i = 0; i < n; ++i)
    out[i] = PerChannel(a1[i], a2[i], op);
}

// The colour operations; one that the device does not know passes its first argument on.
void ApplyStageOp(DWORD op, const std::uint32_t *a1, const std::uint32_t *a2,
                  const std::uint32_t *current, int n, std::uint32_t *out) {
  switch (op) {
  case D3DTOP_DISABLE:
    std::copy_n(current, n, out);
    return;
  case D3DTOP_SELECTARG2:
    std::copy_n(a2, n, out);
    return;
  case D3DTOP_MODULATE:
    ApplyOp(a1, a2, n, out, Mul255);
    return;
  case D3DTOP_MODULATE2X:
    ApplyOp(a1, a2, n, out, [](auto x, auto y) { return std::min(2 * Mul255(x, y), 255u); });
    return;
  case D3DTOP_MODULATE4X:
    ApplyOp(a1, a2, n, out, [](auto x, auto y) { return std::min(4 * Mul255(x, y), 255u); });
    return;
  case D3DTOP_ADD:
    ApplyOp(a1, a2, n, out, [](auto x, auto y) { return std::min(x + y, 255u); });
    return;
  case D3DTOP_ADDSIGNED:
    ApplyOp(a1, a2, n, out,
            [](auto x, auto y) { return std::uint32_t(std::clamp(int(x + y) - 128, 0, 255)); });
    return;
  case D3DTOP_SUBTRACT:
    ApplyOp(a1, a2, n, out, [](auto x, auto y) { return x > y ? x - y : 0u; });
    return;
  default:
    std::copy_n(a1, n, out);
    return;
  }
}

void Shader::CombineGeneric(const std::uint32_t *tex, const std::uint32_t *diffuse, int n,
                            std::uint32_t *out) const {
  std::uint32_t arg1[kChunk], arg2[kChunk], current[kChunk], colors[kChunk], alphas[kChunk];
  if (diffuse)
    std::copy_n(diffuse, n, current);
  else
    std::fill_n(current, n, color_);
  const DrawState &s = state_;
  ResolveArg(s.colorArg1, tex, diffuse, color_, s.textureFactor, n, arg1);
  ResolveArg(s.colorArg2, tex, diffuse, color_, s.textureFactor, n, arg2);
  ApplyStageOp(s.colorOp, arg1, arg2, current, n, colors);
  // With the colour stage disabled the alpha stage is disabled too.
  DWORD alphaOp = s.colorOp == D3DTOP_DISABLE ? DWORD(D3DTOP_DISABLE) : s.alphaOp;
  ResolveArg(s.alphaArg1, tex, diffuse, color_, s.textureFactor, n, arg1);
  ResolveArg(s.alphaArg2, tex, diffuse, color_, s.textureFactor, n, arg2);
  ApplyStageOp(alphaOp, arg1, arg2, current, n, alphas);
  for (int i = 0; i < n; ++i)
    out[i] = (colors[i] & 0x00FFFFFF) | (alphas[i] & 0xFF000000);
}

template <class Compare>
bool CompareAll(const std::uint32_t *src, int n, std::uint8_t *cover, Compare passes) {
  bool anyFailed = false;
  for (int i = 0; i < n; ++i) {
    bool pass = passes(src[i] >> 24);
    cover[i] = pass;
    anyFailed |= !pass;
  }
  return anyFailed;
}

template <class Value, class Body> bool WithComparison(DWORD func, Value ref, Body body) {
  switch (func) {
  case D3DCMP_NEVER:
    return body([](Value) { return false; });
  case D3DCMP_LESS:
    return body([ref](Value x) { return x < ref; });
  case D3DCMP_EQUAL:
    return body([ref](Value x) { return x == ref; });
  case D3DCMP_LESSEQUAL:
    return body([ref](Value x) { return x <= ref; });
  case D3DCMP_GREATER:
    return body([ref](Value x) { return x > ref; });
  case D3DCMP_NOTEQUAL:
    return body([ref](Value x) { return x != ref; });
  case D3DCMP_GREATEREQUAL:
    return body([ref](Value x) { return x >= ref; });
  default:
    return body([](Value) { return true; });
  }
}

// Marks the pixels that pass; true when any failed.
bool Shader::AlphaTest(const std::uint32_t *src, int n, std::uint8_t *cover) const {
  std::uint32_t ref = state_.alphaRef & 0xFF;
  return WithComparison(state_.alphaFunc, ref,
                        [&](auto passes) { return CompareAll(src, n, cover, passes); });
}

bool Shader::DepthTest(int x, int y, int n, std::uint8_t *cover, bool masked) const {
  float *depth = state_.depth.values + std::ptrdiff_t(y) * state_.depth.pitch + x;
  double z = z_.Eval(X(x), Y(y));
  bool anyFailed = false;
  auto run = [&](auto passes) {
    for (int i = 0; i < n; ++i) {
      float pixelZ = float(std::clamp(z + z_.dx * i, 0.0, 1.0));
      bool pass = (!masked || cover[i]) && passes(pixelZ, depth[i]);
      cover[i] = pass;
      anyFailed |= !pass;
      if (pass && state_.depthWrite)
        depth[i] = pixelZ;
    }
    return anyFailed;
  };
  switch (state_.depthFunc) {
  case D3DCMP_NEVER:
    return run([](float, float) { return false; });
  case D3DCMP_LESS:
    return run([](float a, float b) { return a < b; });
  case D3DCMP_EQUAL:
    return run([](float a, float b) { return a == b; });
  case D3DCMP_LESSEQUAL:
    return run([](float a, float b) { return a <= b; });
  case D3DCMP_GREATER:
    return run([](float a, float b) { return a > b; });
  case D3DCMP_NOTEQUAL:
    return run([](float a, float b) { return a != b; });
  case D3DCMP_GREATEREQUAL:
    return run([](float a, float b) { return a >= b; });
  default:
    return run([](float, float) { return true; });
  }
}

std::uint32_t BlendFactor(DWORD factor, std::uint32_t src, std::uint32_t dst) {
  switch (factor) {
  case D3DBLEND_ZERO:
    return 0;
  case D3DBLEND_ONE:
    return kWhite;
  case D3DBLEND_SRCCOLOR:
    return src;
  case D3DBLEND_INVSRCCOLOR:
    return ~src;
  case D3DBLEND_SRCALPHA:
    return ReplicateAlpha(src);
  case D3DBLEND_INVSRCALPHA:
    return ~ReplicateAlpha(src);
  case D3DBLEND_DESTALPHA:
    return ReplicateAlpha(dst);
  case D3DBLEND_INVDESTALPHA:
    return ~ReplicateAlpha(dst);
  case D3DBLEND_DESTCOLOR:
    return dst;
  case D3DBLEND_INVDESTCOLOR:
    return ~dst;
  case D3DBLEND_SRCALPHASAT: {
    std::uint32_t f = std::min(src >> 24, 255 - (dst >> 24));
    return 0xFF000000u | (f * 0x010101u);
  }
  default:
    return kWhite;
  }
}

// Each channel: op(s * fs, d * fd) of the two rounded products, within 0..255.
template <class Op>
void BlendWith(std::uint32_t *dst, const std::uint32_t *src, const std::uint8_t *cover, bool masked,
               int n, const DrawState &s, Op op) {
  std::uint32_t alphaOne = s.target.opaqueAlpha ? 0xFF000000u : 0;
  for (int i = 0; i < n; ++i) {
    if (masked && !cover[i])
      continue;
    std::uint32_t d = dst[i] | alphaOne;
    std::uint32_t sf = BlendFactor(s.srcBlend, src[i], d);
    std::uint32_t df = BlendFactor(s.destBlend, src[i], d);
    dst[i] = PerChannel(PerChannel(src[i], sf, Mul255), PerChannel(d, df, Mul255), op);
  }
}

void Shader::BlendGeneric(std::uint32_t *dst, const std::uint32_t *src, const std::uint8_t *cover,
                          bool masked, int n) const {
  switch (state_.blendOp) {
  case D3DBLENDOP_SUBTRACT:
    BlendWith(dst, src, cover, masked, n, state_,
              [](auto s, auto d) { return s > d ? s - d : 0u; });
    return;
  case D3DBLENDOP_REVSUBTRACT:
    BlendWith(dst, src, cover, masked, n, state_,
              [](auto s, auto d) { return d > s ? d - s : 0u; });
    return;
  default:
    BlendWith(dst, src, cover, masked, n, state_,
              [](auto s, auto d) { return std::min(s + d, 255u); });
    return;
  }
}

void Shader::Write(std::uint32_t *dst, const std::uint32_t *src, const std::uint8_t *cover,
                   bool masked, int n) const {
  switch (write_) {
  case WriteKind::Copy:
    if (!masked) {
      std::memcpy(dst, src, std::size_t(n) * 4);
      return;
    }
    for (int i = 0; i < n; ++i)
      if (cover[i])
        dst[i] = src[i];
    return;
  case WriteKind::Over:
    if (!masked) {
      Kernels().blendOver(dst, src, n);
      return;
    }
    {
      // A pixel without alpha leaves the destination as it is.
      std::uint32_t kept[kChunk];
      for (int i = 0; i < n; ++i)
        kept[i] = cover[i] ? src[i] : 0;
      Kernels().blendOver(dst, kept, n);
    }
    return;
  case WriteKind::Generic:
    BlendGeneric(dst, src, cover, masked, n);
    return;
  }
}

// A texel run that a 1:1 span reads as it stands in the texture, or null.
const std::uint32_t *Shader::DirectTexels(int x, int y, int n) const {
  if (perspective_ || linear_ || u_.dx != 1.0 || v_.dx != 0.0)
    return nullptr;
  std::int64_t first = ToTexelFixed(u_.Eval(X(x), Y(y))) >> 32;
  if (first < 0 || first + n > state_.texture.width)
    return nullptr;
  std::int64_t v = PositiveMod(ToTexelFixed(v_.Eval(X(x), Y(y))), vLimit_);
  return state_.texture.texels + (v >> 32) * state_.texture.pitch + first;
}

void Shader::WriteSpan(SpanWriter writer, const Span &span) const {
  switch (writer) {
  case SpanWriter::kCopyTexels:
    return CopyTexels(span);
  case SpanWriter::kBlendOver:
    return BlendOver(span);
  case SpanWriter::kBlendOnto:
    return BlendOnto(span);
  case SpanWriter::kBlendOntoMarking:
    return BlendOntoMarking(span);
  case SpanWriter::kShadeChunks:
    return ShadeChunks(span);
  }
}

// A row still waiting for the target's clear is no longer waiting: a span onto the clear takes
// the clear colour in its stride, any other clears the row first.
void Shader::TakeClear(std::uint32_t *row, int y, bool onto) const {
  const ColorBuffer &target = state_.target;
  if (!target.rowsToClear || !target.rowsToClear[y])
    return;
  target.rowsToClear[y] = 0;
  if (!onto)
    Kernels().fill(row, target.clearColor, target.width);
}

void Shader::CopyTexels(const Span &span) const {
  std::memcpy(span.row + span.x0, span.texels, std::size_t(span.x1 - span.x0) * 4);
}

// Calls kernel(x, texels, n) for the span's texels: in one run when they stand in the texture,
// else a chunk at a time as they are fetched.
template <class Kernel> void Shader::ForEachBlendRun(const Span &span, Kernel kernel) const {
  if (span.texels) {
    kernel(span.x0, span.texels, span.x1 - span.x0);
    return;
  }
  for (int x = span.x0; x < span.x1; x += kChunk) {
    const int n = std::min(kChunk, span.x1 - x);
    std::uint32_t texels[kChunk];
    kernel(x, FetchTexels(x, span.y, n, texels), n);
  }
}

void Shader::BlendOver(const Span &span) const {
  ForEachBlendRun(span, [&](int x, const std::uint32_t *tex, int n) {
    if (color_ != kWhite)
      Kernels().modulateOver(span.row + x, tex, color_, n);
    else
      Kernels().blendOver(span.row + x, tex, n);
  });
}

void Shader::BlendOnto(const Span &span) const {
  ForEachBlendRun(span, [&](int x, const std::uint32_t *tex, int n) {
    Kernels().modulateOnto(span.row + x, tex, color_, span.under, n);
  });
}

void Shader::BlendOntoMarking(const Span &span) const {
  DirtyTiles &dirty = *state_.target.dirty;
  ForEachBlendRun(span, [&](int x, const std::uint32_t *tex, int n) {
    Kernels().modulateOntoMarking(span.row + x, tex, color_, span.under, n, dirty, x, span.y);
  });
}

void Shader::ShadeChunks(const Span &span) const {
  const bool depthUsed = state_.depthTest && state_.depth.values;
  for (int x = span.x0; x < span.x1; x += kChunk) {
    const int n = std::min(kChunk, span.x1 - x);
    std::uint32_t texels[kChunk], colors[kChunk], combined[kChunk];
    std::uint8_t cover[kChunk];
    const std::uint32_t *tex = state_.hasTexture ? FetchTexels(x, span.y, n, texels) : nullptr;
    const std::uint32_t *diffuse = nullptr;
    if (!constantColor_) {
      InterpolateColors(x, span.y, n, colors);
      diffuse = colors;
    }
    const std::uint32_t *src = Combine(tex, diffuse, n, combined);
    bool masked = state_.alphaTest && AlphaTest(src, n, cover);
    if (depthUsed)
      masked = DepthTest(x, span.y, n, cover, masked) || masked;
    Write(span.row + x, src, cover, masked, n);
  }
}

// The span's writer is chosen by what the span is, once; marking its dirty tiles is a step of
// its own. Unless the writer marks them as it writes, what the pixels held (a waiting row whole,
// as it is cleared whole) is kept and compared after the writer ran.
void Shader::ShadeSpan(int y, int x0, int x1) const {
  const ColorBuffer &target = state_.target;
  std::uint32_t *row = target.pixels + std::ptrdiff_t(y) * target.pitch;
  const std::uint32_t *texels = directSpans_ ? DirectTexels(x0, y, x1 - x0) : nullptr;
  const bool waiting = target.rowsToClear && target.rowsToClear[y];
  const int from = waiting ? 0 : x0;
  const int to = waiting ? target.width : x1;
  const bool wholeWaitingRow = waiting && x0 == 0 && x1 == target.width;
  const bool marking = target.dirty && !target.dirty->AllDirty(y, from, to);
  const SpanWriter writer = WriterOf({texels != nullptr, wholeWaitingRow, marking});
  const bool onto = wholeWaitingRow && TakesClearInStride(writer);
  const Span span{y, x0, x1, row, texels, target.clearColor};
  if (!marking || MarksAsItWrites(writer)) {
    TakeClear(row, y, onto);
    WriteSpan(writer, span);
    return;
  }
  // Reached only here, where it is used: a thread_local is looked up wherever it is declared.
  thread_local std::vector<std::uint32_t> before;
  before.assign(row + from, row + to);
  TakeClear(row, y, onto);
  WriteSpan(writer, span);
  target.dirty->MarkWhereRowChanged(row, y, from, to, before.data());
}

bool Drawable(const ScreenVertex &v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::abs(v.x) < kMaxCoordinate &&
         std::abs(v.y) < kMaxCoordinate;
}

struct Snapped {
  std::int64_t x;
  std::int64_t y;
};

Snapped Snap(const ScreenVertex &v) {
  return {std::llround(double(v.x) * kSubpixel), std::llround(double(v.y) * kSubpixel)};
}

Point ToPoint(Snapped s) { return {double(s.x) / kSubpixel, double(s.y) / kSubpixel}; }

bool Culled(DWORD cullMode, bool clockwise) {
  return (cullMode == D3DCULL_CW && clockwise) || (cullMode == D3DCULL_CCW && !clockwise);
}

struct Edge {
  std::int64_t dx;
  std::int64_t dy;
  std::int64_t x0;
  std::int64_t y0;
  std::int64_t bias;
};

Edge MakeEdge(Snapped a, Snapped b) {
  Edge e{b.x - a.x, b.y - a.y, a.x, a.y, 0};
  // Pixels exactly on a top or left edge belong to the triangle, others not.
  bool topLeft = e.dy < 0 || (e.dy == 0 && e.dx > 0);
  e.bias = topLeft ? 0 : 1;
  return e;
}

} // namespace

void Rasterizer::DrawTriangle(const DrawState &state, const ScreenVertex &a, const ScreenVertex &b,
                              const ScreenVertex &c, bool flipWinding, D3DCOLOR flatColor) {
  if (!Drawable(a) || !Drawable(b) || !Drawable(c))
    return;
  Snapped s[3] = {Snap(a), Snap(b), Snap(c)};
  std::int64_t area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[1].y - s[0].y) * (s[2].x - s[0].x);
  if (area == 0)
    return;
  // Screen y grows downwards, so a positive area is a clockwise triangle.
  bool clockwise = (area > 0) != flipWinding;
  if (Culled(state.cullMode, clockwise))
    return;
  const ScreenVertex *v[3] = {&a, &b, &c};
  if (area < 0) {
    std::swap(s[1], s[2]);
    std::swap(v[1], v[2]);
  }
  Point p[3] = {ToPoint(s[0]), ToPoint(s[1]), ToPoint(s[2])};
  Shader shader(state, v, p, flatColor);
  Edge edges[3] = {MakeEdge(s[0], s[1]), MakeEdge(s[1], s[2]), MakeEdge(s[2], s[0])};
  std::int64_t minY = std::min({s[0].y, s[1].y, s[2].y});
  std::int64_t maxY = std::max({s[0].y, s[1].y, s[2].y});
  std::int64_t top = std::max<std::int64_t>(CeilDiv(minY, 256), state.clip.top);
  std::int64_t bottom = std::min<std::int64_t>(FloorDiv(maxY, 256), state.clip.bottom - 1);
  for (std::int64_t y = top; y <= bottom; ++y) {
    std::int64_t left = state.clip.left, right = state.clip.right - 1;
    std::int64_t centreY = y * 256;
    for (const Edge &e : edges) {
      std::int64_t c0 = e.dx * (centreY - e.y0) + e.dy * e.x0;
      if (e.dy == 0) {
        if (c0 < e.bias)
          right = left - 1;
      } else if (e.dy > 0) {
        right = std::min(right, FloorDiv(c0 - e.bias, e.dy * 256));
      } else {
        left = std::max(left, CeilDiv(e.bias - c0, -e.dy * 256));
      }
    }
    if (left <= right)
      shader.ShadeSpan(int(y), int(left), int(right + 1));
  }
}

void Rasterizer::DrawStripQuad(const DrawState &state, const ScreenVertex &a, const ScreenVertex &b,
                               const ScreenVertex &c, const ScreenVertex &d) {
  bool drawable = Drawable(a) && Drawable(b) && Drawable(c) && Drawable(d);
  Snapped sa = drawable ? Snap(a) : Snapped{}, sb = drawable ? Snap(b) : Snapped{};
  Snapped sc = drawable ? Snap(c) : Snapped{}, sd = drawable ? Snap(d) : Snapped{};
  bool rectangle = drawable && sa.y == sb.y && sc.y == sd.y && sa.x == sc.x && sb.x == sd.x &&
                   a.u == c.u && b.u == d.u && a.v == b.v && c.v == d.v && a.rhw == b.rhw &&
                   a.rhw == c.rhw && a.rhw == d.rhw && a.z == b.z && a.z == c.z && a.z == d.z &&
                   a.diffuse == b.diffuse && a.diffuse == c.diffuse && a.diffuse == d.diffuse;
  if (!rectangle) {
    DrawTriangle(state, a, b, c, false, a.diffuse);
    DrawTriangle(state, b, c, d, true, b.diffuse);
    return;
  }
  std::int64_t area = (sb.x - sa.x) * (sc.y - sa.y);
  if (area == 0 || Culled(state.cullMode, area > 0))
    return;
  Point p[3] = {ToPoint(sa), ToPoint(sb), ToPoint(sc)};
  const ScreenVertex *v[3] = {&a, &b, &c};
  Shader shader(state, v, p, a.diffuse);
  // The same pixels as the two triangles: left and top edges in, right and bottom edges out.
  std::int64_t left = std::max<std::int64_t>(CeilDiv(std::min(sa.x, sb.x), 256), state.clip.left);
  std::int64_t right = std::min<std::int64_t>(CeilDiv(std::max(sa.x, sb.x), 256), state.clip.right);
  std::int64_t top = std::max<std::int64_t>(CeilDiv(std::min(sa.y, sc.y), 256), state.clip.top);
  std::int64_t bottom =
      std::min<std::int64_t>(CeilDiv(std::max(sa.y, sc.y), 256), state.clip.bottom);
  for (std::int64_t y = top; y < bottom && left < right; ++y)
    shader.ShadeSpan(int(y), int(left), int(right));
}

void FillColor(const ColorBuffer &target, const RECT &rect, D3DCOLOR color) {
  for (LONG y = rect.top; y < rect.bottom; ++y)
    Kernels().fill(target.pixels + std::ptrdiff_t(y) * target.pitch + rect.left, color,
                   int(rect.right - rect.left));
  if (target.dirty)
    target.dirty->MarkRect(rect);
}

void FillDepth(const DepthBuffer &depth, const RECT &rect, float z) {
  for (LONG y = rect.top; y < rect.bottom; ++y)
    std::fill_n(depth.values + std::ptrdiff_t(y) * depth.pitch + rect.left, rect.right - rect.left,
                z);
}

} // namespace d3d9
