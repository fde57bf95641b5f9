/*
 * Checks the scene's packed math: colour packing, vector builders, homogenizing, row-vector
 * transforms, matrix multiply, rigid inverse, the 3 x 3 determinant and the trig tables filled
 * before main. Three local builders supply the inputs: a pure translation, a rotation plus
 * translation, and a dense matrix with no structure. ExpectMatrixNear compares these element by
 * element, with a tolerance of zero where the result must be exact.
 */
#include "scene/math_pack.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The offset goes in the fourth row because the transforms take row vectors (v * M), so a point
// with an implied w of 1 adds row 3 to its result.
D3DMATRIX Translation(float x, float y, float z) {
  D3DMATRIX result = MatrixIdentity();
  result.m[3][0] = x;
  result.m[3][1] = y;
  result.m[3][2] = z;
  return result;
}

// A rotation about Z and then X, followed by a translation.
D3DMATRIX RigidSample() {
  const float a = 0.6f, b = -1.1f;
  D3DMATRIX rotZ = MatrixIdentity(), rotX = MatrixIdentity(), result;
  // In row-vector form the sine sits at [0][1] and its negation at [1][0], the transpose of the
  // column-vector layout.
  rotZ.m[0][0] = std::cos(a), rotZ.m[0][1] = std::sin(a);
  rotZ.m[1][0] = -std::sin(a), rotZ.m[1][1] = std::cos(a);
  rotX.m[1][1] = std::cos(b), rotX.m[1][2] = std::sin(b);
  rotX.m[2][1] = -std::sin(b), rotX.m[2][2] = std::cos(b);
  // The rotation part stays orthonormal, so its determinant is 1 and MatrixInverseRigid applies to
  // the result.
  MatrixMultiply(rotZ, rotX, result);
  result.m[3][0] = 4, result.m[3][1] = -5, result.m[3][2] = 6;
  return result;
}

// Element (r, c) is 4r + c + 1, scaled by 1.25 on even columns and -0.5 on odd ones. For example,
// m[1][2] = 7 * 1.25 = 8.75 and m[1][3] = 8 * -0.5 = -4, so a swapped index or a transposed
// product gives a different value.
D3DMATRIX Sample() {
  D3DMATRIX result;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      result.m[r][c] = static_cast<float>(r * 4 + c + 1) * (c % 2 ? -0.5f : 1.25f);
  return result;
}

// The failure message counts rows and columns from 1.
void ExpectMatrixNear(const D3DMATRIX &expected, const D3DMATRIX &actual, float tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(expected.m[r][c], actual.m[r][c], tolerance)
          << "element " << r + 1 << "," << c + 1;
}

// 257 keeps only 0x01. In the last case -1 gives 0xFF, 256 gives 0x00, 0x1AB gives 0xAB and -256
// gives 0x00, so no argument spills into its neighbour's byte.
TEST(MathPack, ArgbKeepsOnlyTheLowByteOfEachArgument) {
  EXPECT_EQ(ARGB(255, 0, 0, 0), 0xFF000000u);
  EXPECT_EQ(ARGB(257, 0, 0, 0), 0x01000000u);
  EXPECT_EQ(ARGB(102, 255, 255, 255), 0x66FFFFFFu);
  EXPECT_EQ(ARGB(0x12, 0x34, 0x56, 0x78), 0x12345678u);
  EXPECT_EQ(ARGB(-1, 256, 0x1AB, -256), 0xFF00AB00u);
}

TEST(MathPack, VectorBuildersKeepArgumentOrder) {
  const TVector2 v2 = Vec2(1.5f, -2);
  EXPECT_EQ(v2.X, 1.5f);
  EXPECT_EQ(v2.Y, -2);
  // Widening to four components sets W to 1.
  const TVector4 v4 = Vec3ToVec4(Vec3(1, 2, 3));
  EXPECT_EQ(v4.X, 1);
  EXPECT_EQ(v4.Y, 2);
  EXPECT_EQ(v4.Z, 3);
  EXPECT_EQ(v4.W, 1);
  const TVector3 sum = Vec3Add(Vec3(1, 2, 3), Vec3(10, 20, 30));
  EXPECT_EQ(sum.X, 11);
  EXPECT_EQ(sum.Y, 22);
  EXPECT_EQ(sum.Z, 33);
}

TEST(MathPack, HomogenizeDividesByWOrLeavesTheResultAlone) {
  TVector4 result{9, 9, 9, 9};
  // {2, 4, 6, 2} gives {1, 2, 3, 0.5}: the result's W is 1/w, not 1.
  Vec4Homogenize({2, 4, 6, 2}, result);
  EXPECT_EQ(result.X, 1);
  EXPECT_EQ(result.Y, 2);
  EXPECT_EQ(result.Z, 3);
  EXPECT_EQ(result.W, 0.5f);

  // For a w of zero, negative zero or NaN, the output keeps its earlier contents.
  for (float w : {0.0f, -0.0f, std::nanf("")}) {
    TVector4 untouched{9, 8, 7, 6};
    Vec4Homogenize({1, 1, 1, w}, untouched);
    EXPECT_EQ(untouched.X, 9);
    EXPECT_EQ(untouched.W, 6);
  }

  // With the same object as input and output the result is still 1, 3 and 0.5, so w is read before
  // the output is written.
  TVector4 inPlace{2, 4, 6, 2};
  Vec4Homogenize(inPlace, inPlace);
  EXPECT_EQ(inPlace.X, 1);
  EXPECT_EQ(inPlace.Z, 3);
  EXPECT_EQ(inPlace.W, 0.5f);
}

TEST(MathPack, TransformsUseRowVectorsWithTranslationInTheFourthRow) {
  // (1, 0, 0) moved by (10, 20, 30) gives (11, 20, 30).
  const TVector3 moved = Vec3TransformCoord(Vec3(1, 0, 0), Translation(10, 20, 30));
  EXPECT_EQ(moved.X, 11);
  EXPECT_EQ(moved.Y, 20);
  EXPECT_EQ(moved.Z, 30);

  const D3DMATRIX m = Sample();
  const TVector4 v = Vec4Transform({1, 2, 3, 4}, m);
  for (int c = 0; c < 4; ++c) {
    // Component c is the dot product of (1, 2, 3, 4) with column c of the matrix.
    const float expected = m.m[0][c] + 2 * m.m[1][c] + 3 * m.m[2][c] + 4 * m.m[3][c];
    EXPECT_FLOAT_EQ((&v.X)[c], expected);
  }
}

TEST(MathPack, MultiplyByIdentityGivesTheMatrixInEitherOrder) {
  const D3DMATRIX m = Sample();
  D3DMATRIX left, right;
  MatrixMultiply(MatrixIdentity(), m, left);
  MatrixMultiply(m, MatrixIdentity(), right);
  ExpectMatrixNear(m, left, 0);
  ExpectMatrixNear(m, right, 0);
}

// The exact match with the separately computed product shows that writing into either input, or
// into both at once, does not corrupt the values still being read.
TEST(MathPack, MultiplyIsRightWhenTheOutputIsAnInput) {
  const D3DMATRIX a = Sample(), b = RigidSample();
  D3DMATRIX expected;
  MatrixMultiply(a, b, expected);

  D3DMATRIX intoA = a;
  MatrixMultiply(intoA, b, intoA);
  ExpectMatrixNear(expected, intoA, 0);

  D3DMATRIX intoB = b;
  MatrixMultiply(a, intoB, intoB);
  ExpectMatrixNear(expected, intoB, 0);

  D3DMATRIX square = a, squareExpected;
  MatrixMultiply(a, a, squareExpected);
  MatrixMultiply(square, square, square);
  ExpectMatrixNear(squareExpected, square, 0);
}

TEST(MathPack, RigidInverseUndoesRotationAndTranslation) {
  // The inverse of a pure translation is exact, so the tolerance here is zero.
  ExpectMatrixNear(Translation(-1, -2, -3), MatrixInverseRigid(Translation(1, 2, 3)), 0);

  const D3DMATRIX m = RigidSample();
  D3DMATRIX product;
  MatrixMultiply(MatrixInverseRigid(m), m, product);
  ExpectMatrixNear(MatrixIdentity(), product, 1e-6f);
  MatrixMultiply(m, MatrixInverseRigid(m), product);
  ExpectMatrixNear(MatrixIdentity(), product, 1e-6f);
}

// The determinant uses only the upper-left 3 x 3, so m[3][3] = 100 is ignored and the diagonal
// case gives 2 * 3 * 4 = 24.
TEST(MathPack, DeterminantOfDiagonalIsTheProduct) {
  EXPECT_EQ(Matrix3Determinant(Matrix3(MatrixIdentity())), 1);
  D3DMATRIX diagonal = MatrixIdentity();
  diagonal.m[0][0] = 2, diagonal.m[1][1] = 3, diagonal.m[2][2] = 4, diagonal.m[3][3] = 100;
  EXPECT_EQ(Matrix3Determinant(Matrix3(diagonal)), 24);
  EXPECT_NEAR(Matrix3Determinant(Matrix3(RigidSample())), 1, 1e-6f);
}

TEST(MathPack, TrigTablesAreFilledBeforeMain) {
  // Index 1024 is a quarter turn (sine 1), 2048 a half turn (cosine -1) and 512 an eighth turn
  // (sine sqrt(0.5)), so a full turn spans 4096 entries.
  EXPECT_EQ(SinTable[0], 0);
  EXPECT_EQ(SinTable[1024], 1);
  EXPECT_EQ(CosTable[0], 1);
  EXPECT_EQ(CosTable[2048], -1);
  EXPECT_FLOAT_EQ(SinTable[512], std::sqrt(0.5f));
  // The paired tables hold the two values in the order their names give, with the named sign
  // applied.
  EXPECT_EQ(SinCosTable[1024].X, SinTable[1024]);
  EXPECT_EQ(SinCosTable[1024].Y, CosTable[1024]);
  EXPECT_EQ(CosSinTable[100].X, CosTable[100]);
  EXPECT_EQ(CosNegSinTable[100].Y, -SinTable[100]);
  EXPECT_EQ(NegSinCosTable[100].X, -SinTable[100]);
  EXPECT_EQ(NegSinCosTable[100].Y, CosTable[100]);
}

} // namespace
