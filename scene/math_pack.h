// Colour packing, small vector records and the 3 x 3 and 4 x 4 matrix routines of the scene
// library, in single precision. Matrices are Direct3D's: a point p is transformed as p x M (row
// vector on the left) and the fourth row holds the translation.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <array>
#include <cstdint>

struct TVector2 {
  float X = 0;
  float Y = 0;
};

struct TVector3 {
  float X = 0;
  float Y = 0;
  float Z = 0;
};

struct TVector4 {
  float X = 0;
  float Y = 0;
  float Z = 0;
  float W = 0;
};

// Nine values, row by row.
struct TMatrix3 {
  float m[3][3] = {};
};

D3DMATRIX MatrixIdentity();

// Only the low 8 bits of each argument count.
D3DCOLOR ARGB(std::int32_t A, std::int32_t R, std::int32_t G, std::int32_t B);
TVector2 Vec2(float X, float Y);
TVector3 Vec3(float X, float Y, float Z);
TVector4 Vec3ToVec4(const TVector3 &V);
TMatrix3 Matrix3(const D3DMATRIX &M);
TVector3 Vec3Add(const TVector3 &A, const TVector3 &B);
// Writes Result only when V.W is neither 0 nor NaN; Result may be V itself.
void Vec4Homogenize(const TVector4 &V, TVector4 &Result);
TVector4 Vec4Transform(const TVector4 &V, const D3DMATRIX &M);
// W is taken as 1; there is no division by w.
TVector3 Vec3TransformCoord(const TVector3 &V, const D3DMATRIX &M);
// The inverse of a matrix made only of a rotation and a translation.
D3DMATRIX MatrixInverseRigid(const D3DMATRIX &M);
// Out := A x B; Out may be A or B.
void MatrixMultiply(const D3DMATRIX &A, const D3DMATRIX &B, D3DMATRIX &Out);
float Matrix3Determinant(const TMatrix3 &M);

// One full turn in 4096 steps: entry i is for the angle i x pi / 2048. Filled once before main.
constexpr int TrigTableSize = 4096;
extern std::array<float, TrigTableSize> SinTable;
extern std::array<float, TrigTableSize> CosTable;
extern std::array<TVector2, TrigTableSize> SinCosTable;    // (sin, cos)
extern std::array<TVector2, TrigTableSize> CosSinTable;    // (cos, sin)
extern std::array<TVector2, TrigTableSize> CosNegSinTable; // (cos, -sin)
extern std::array<TVector2, TrigTableSize> NegSinCosTable; // (-sin, cos)

void InitTrigTables();
