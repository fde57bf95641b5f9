/*
 * Implements the scene's vector and matrix arithmetic and fills the shared trigonometry tables
 * during static initialization. Sums and products pass through long double and are rounded to
 * float once, so results can differ in the last bit from plain float arithmetic.
 */
#include "scene/math_pack.h"

#include <cmath>
#include <numbers>

namespace {

// Sums and products are formed in the widest precision at hand and rounded to float once, when
// they are stored.
using Wide = long double;

float Dot4(Wide a1, Wide b1, Wide a2, Wide b2, Wide a3, Wide b3, Wide a4, Wide b4) {
  return static_cast<float>(a1 * b1 + a2 * b2 + a3 * b3 + a4 * b4);
}

} // namespace

std::array<float, TrigTableSize> SinTable;
std::array<float, TrigTableSize> CosTable;
std::array<TVector2, TrigTableSize> SinCosTable;
std::array<TVector2, TrigTableSize> CosSinTable;
std::array<TVector2, TrigTableSize> CosNegSinTable;
std::array<TVector2, TrigTableSize> NegSinCosTable;

D3DCOLOR ARGB(std::int32_t A, std::int32_t R, std::int32_t G, std::int32_t B) {
  // Masking before the shift makes 256 pack as 0 and −1 as 255.
  return (static_cast<D3DCOLOR>(A & 255) << 24) | (static_cast<D3DCOLOR>(R & 255) << 16) |
         (static_cast<D3DCOLOR>(G & 255) << 8) | static_cast<D3DCOLOR>(B & 255);
}

D3DMATRIX MatrixIdentity() {
  D3DMATRIX result{};
  for (int i = 0; i < 4; ++i)
    result.m[i][i] = 1.0f;
  return result;
}

TVector2 Vec2(float X, float Y) { return {X, Y}; }

TVector3 Vec3(float X, float Y, float Z) { return {X, Y, Z}; }

TVector4 Vec3ToVec4(const TVector3 &V) { return {V.X, V.Y, V.Z, 1.0f}; }

// Keeps the upper-left 3 x 3 block and drops the translation row and the fourth column.
TMatrix3 Matrix3(const D3DMATRIX &M) {
  TMatrix3 result;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      result.m[r][c] = M.m[r][c];
  return result;
}

TVector3 Vec3Add(const TVector3 &A, const TVector3 &B) {
  return {static_cast<float>(Wide(A.X) + B.X), static_cast<float>(Wide(A.Y) + B.Y),
          static_cast<float>(Wide(A.Z) + B.Z)};
}

void Vec4Homogenize(const TVector4 &V, TVector4 &Result) {
  if (V.W == 0 || std::isnan(V.W))
    return;
  // The reciprocal is rounded to float before the products. V is copied first because Result may
  // be V.
  const float inverseW = static_cast<float>(1 / Wide(V.W));
  const TVector4 source = V;
  Result.W = inverseW;
  Result.X = static_cast<float>(Wide(source.X) * inverseW);
  Result.Y = static_cast<float>(Wide(source.Y) * inverseW);
  Result.Z = static_cast<float>(Wide(source.Z) * inverseW);
}

TVector4 Vec4Transform(const TVector4 &V, const D3DMATRIX &M) {
  float out[4];
  for (int c = 0; c < 4; ++c)
    out[c] = Dot4(V.X, M.m[0][c], V.Y, M.m[1][c], V.Z, M.m[2][c], V.W, M.m[3][c]);
  return {out[0], out[1], out[2], out[3]};
}

TVector3 Vec3TransformCoord(const TVector3 &V, const D3DMATRIX &M) {
  float out[3];
  for (int c = 0; c < 3; ++c)
    out[c] = Dot4(V.X, M.m[0][c], V.Y, M.m[1][c], V.Z, M.m[2][c], 1, M.m[3][c]);
  return {out[0], out[1], out[2]};
}

D3DMATRIX MatrixInverseRigid(const D3DMATRIX &M) {
  D3DMATRIX result{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      result.m[r][c] = M.m[c][r];
  // Element c of the new translation is minus row c of the rotation dotted with the old
  // translation, so a pure shift by (5, 0, 0) inverts to (−5, 0, 0). The fourth column stays zero.
  for (int c = 0; c < 3; ++c)
    result.m[3][c] = -Dot4(M.m[c][0], M.m[3][0], M.m[c][1], M.m[3][1], M.m[c][2], M.m[3][2], 0, 0);
  result.m[3][3] = 1.0f;
  return result;
}

void MatrixMultiply(const D3DMATRIX &A, const D3DMATRIX &B, D3DMATRIX &Out) {
  // Built apart and copied at the end, so that Out may be one of the inputs.
  D3DMATRIX product;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      product.m[r][c] = Dot4(A.m[r][0], B.m[0][c], A.m[r][1], B.m[1][c], A.m[r][2], B.m[2][c],
                             A.m[r][3], B.m[3][c]);
  Out = product;
}

float Matrix3Determinant(const TMatrix3 &M) {
  const auto &m = M.m;
  // Cofactor expansion along the first row.
  const Wide minor1 = Wide(m[1][1]) * m[2][2] - Wide(m[2][1]) * m[1][2];
  const Wide minor2 = Wide(m[1][0]) * m[2][2] - Wide(m[2][0]) * m[1][2];
  const Wide minor3 = Wide(m[1][0]) * m[2][1] - Wide(m[2][0]) * m[1][1];
  return static_cast<float>(m[0][0] * minor1 - m[0][1] * minor2 + m[0][2] * minor3);
}

// Each call rewrites all six tables with the same values. Until the static-initialization call
// runs, the tables hold zeros, and the language fixes no order between that call and other files'
// static initializers.
void InitTrigTables() {
  for (int i = 0; i < TrigTableSize; ++i) {
    // i = 1024 is a quarter turn with sine 1, and entry 4095 stops one step short of a full turn.
    const Wide angle = Wide(static_cast<float>(i)) / 2048 * std::numbers::pi_v<Wide>;
    const float s = static_cast<float>(std::sin(angle));
    const float c = static_cast<float>(std::cos(angle));
    SinTable[i] = s;
    CosTable[i] = c;
    SinCosTable[i] = {s, c};
    CosSinTable[i] = {c, s};
    CosNegSinTable[i] = {c, -s};
    NegSinCosTable[i] = {-s, c};
  }
}

namespace {

// The tables are ready before any form exists.
const bool TrigTablesReady = (InitTrigTables(), true);

} // namespace
