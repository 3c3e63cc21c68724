// D3DX math: Direct3D's row-vector, left-handed conventions, checked on points whose images are
// known, and the identities that tie the functions together.
#include <gtest/gtest.h>

#include "d3dx8math.h"

namespace {

void ExpectNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float tolerance = 1e-5f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tolerance) << "element " << i << j;
}

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

D3DXVECTOR3 Point(const D3DXMATRIX& m, D3DXVECTOR3 p) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &p, &m);
  return out;
}

TEST(MatrixMath, MultiplyIsRowTimesColumnAndMayAlias) {
  D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  D3DXMATRIX b(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1);
  D3DXMATRIX expected(6, 5, 10, 4, 14, 13, 22, 8, 22, 21, 34, 12, 30, 29, 46, 16);
  D3DXMATRIX out;
  ExpectNear(*D3DXMatrixMultiply(&out, &a, &b), expected);
  D3DXMatrixMultiply(&a, &a, &b);
  ExpectNear(a, expected);
  ExpectNear(*D3DXMatrixTranspose(&out, &expected),
             D3DXMATRIX(6, 14, 22, 30, 5, 13, 21, 29, 10, 22, 34, 46, 4, 8, 12, 16));
}

TEST(MatrixMath, RotationsTurnClockwiseLookingDownTheAxis) {
  const float quarter = D3DX_PI / 2;
  D3DXMATRIX m;
  ExpectNear(Point(*D3DXMatrixRotationY(&m, quarter), {1, 0, 0}), {0, 0, -1});
  ExpectNear(Point(*D3DXMatrixRotationX(&m, quarter), {0, 1, 0}), {0, 0, 1});
  ExpectNear(Point(*D3DXMatrixRotationZ(&m, quarter), {1, 0, 0}), {0, 1, 0});
  ExpectNear(Point(*D3DXMatrixScaling(&m, 2, 3, 4), {1, 1, 1}), {2, 3, 4});
  ExpectNear(Point(*D3DXMatrixTranslation(&m, 2, 3, 4), {1, 1, 1}), {3, 4, 5});

  // Yaw, pitch and roll combine as roll, then pitch, then yaw.
  D3DXMATRIX roll, pitch, yaw, combined;
  D3DXMatrixRotationZ(&roll, 0.3f);
  D3DXMatrixRotationX(&pitch, 0.2f);
  D3DXMatrixRotationY(&yaw, 0.1f);
  ExpectNear(*D3DXMatrixRotationYawPitchRoll(&combined, 0.1f, 0.2f, 0.3f), roll * pitch * yaw);
}

TEST(MatrixMath, QuaternionMatrixFollowsTheRotationItEncodes) {
  // The matrix of a quaternion about y is that rotation about y; about any axis, RotationAxis.
  D3DXQUATERNION q;
  D3DXMATRIX fromQuaternion, expected;
  const D3DXVECTOR3 up(0, 1, 0);
  D3DXQuaternionRotationAxis(&q, &up, 0.7f);
  ExpectNear(*D3DXMatrixRotationQuaternion(&fromQuaternion, &q), *D3DXMatrixRotationY(&expected, 0.7f));

  // The product's rotation is the first quaternion's followed by the second's.
  D3DXQUATERNION q1, q2, product;
  const D3DXVECTOR3 axis1(1, 2, 3), axis2(-2, 0.5f, 1);
  D3DXQuaternionRotationAxis(&q1, &axis1, 0.4f);
  D3DXQuaternionRotationAxis(&q2, &axis2, 1.1f);
  D3DXQuaternionMultiply(&product, &q1, &q2);
  D3DXMATRIX m1, m2, mp;
  D3DXMatrixRotationQuaternion(&m1, &q1);
  D3DXMatrixRotationQuaternion(&m2, &q2);
  ExpectNear(*D3DXMatrixRotationQuaternion(&mp, &product), m1 * m2);

  // Back from a matrix gives the same rotation (q or -q).
  D3DXQUATERNION back;
  D3DXQuaternionRotationMatrix(&back, &m2);
  EXPECT_NEAR(fabsf(D3DXQuaternionDot(&back, &q2)), 1.0f, 1e-5f);
}

TEST(MatrixMath, SlerpTakesTheShorterArc) {
  D3DXQUATERNION identity, quarter, half;
  const D3DXVECTOR3 up(0, 1, 0);
  D3DXQuaternionIdentity(&identity);
  D3DXQuaternionRotationAxis(&quarter, &up, D3DX_PI / 2);
  D3DXQuaternionSlerp(&half, &identity, &quarter, 0.5f);
  D3DXMATRIX m, expected;
  ExpectNear(*D3DXMatrixRotationQuaternion(&m, &half), *D3DXMatrixRotationY(&expected, D3DX_PI / 4));
  const D3DXQUATERNION negated(-quarter.x, -quarter.y, -quarter.z, -quarter.w);  // same rotation
  D3DXQuaternionSlerp(&half, &identity, &negated, 0.5f);
  ExpectNear(*D3DXMatrixRotationQuaternion(&m, &half), expected);
}

TEST(MatrixMath, LookAtPutsTheTargetOnThePositiveZAxis) {
  const D3DXVECTOR3 eye(1, 2, 3), at(4, 6, 3), up(0, 1, 0);
  D3DXMATRIX view;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  ExpectNear(Point(view, eye), {0, 0, 0});
  ExpectNear(Point(view, at), {0, 0, 5});
  // Left-handed: with the camera looking along +z and y up, +x is to the right.
  const D3DXVECTOR3 simpleEye(0, 0, -5), origin(0, 0, 0);
  D3DXMatrixLookAtLH(&view, &simpleEye, &origin, &up);
  ExpectNear(Point(view, {1, 1, 0}), {1, 1, 5});
}

TEST(MatrixMath, PerspectiveMapsNearAndFarToDepthZeroAndOne) {
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 4.0f / 3.0f, 1.0f, 100.0f);
  EXPECT_NEAR(Point(projection, {0, 0, 1}).z, 0.0f, 1e-6f);
  EXPECT_NEAR(Point(projection, {0, 0, 100}).z, 1.0f, 1e-6f);
  // A 90-degree field of view: y = z lands on the top edge; x is narrowed by the aspect ratio.
  ExpectNear(Point(projection, {4, 3, 3}), {1, 1, Point(projection, {0, 0, 3}).z});
}

TEST(MatrixMath, InverseUndoesATransformAndRefusesASingularOne) {
  D3DXMATRIX r, s, t, m, inverse;
  D3DXMatrixRotationYawPitchRoll(&r, 0.3f, -1.2f, 2.0f);
  D3DXMatrixScaling(&s, 2, 0.5f, 3);
  D3DXMatrixTranslation(&t, 10, -4, 7);
  m = s * r * t;
  FLOAT det = 0;
  ASSERT_NE(D3DXMatrixInverse(&inverse, &det, &m), nullptr);
  EXPECT_NEAR(det, 3.0f, 1e-4f);
  D3DXMATRIX identity;
  ExpectNear(m * inverse, *D3DXMatrixIdentity(&identity), 1e-5f);
  EXPECT_NEAR(D3DXMatrixDeterminant(&m), 3.0f, 1e-4f);
  D3DXMATRIX flat;
  D3DXMatrixScaling(&flat, 1, 0, 1);
  EXPECT_EQ(D3DXMatrixInverse(&inverse, nullptr, &flat), nullptr);
}

TEST(VectorMath, TransformsTreatPointsAndDirectionsDifferently) {
  D3DXMATRIX t;
  D3DXMatrixTranslation(&t, 5, 6, 7);
  t._14 = 1;  // w picks up x, so the coordinate transform divides by it
  const D3DXVECTOR3 v(1, 2, 3);
  D3DXVECTOR4 full;
  D3DXVec3Transform(&full, &v, &t);
  EXPECT_EQ(full, D3DXVECTOR4(6, 8, 10, 2));
  D3DXVECTOR3 coord, normal;
  ExpectNear(*D3DXVec3TransformCoord(&coord, &v, &t), {3, 4, 5});
  ExpectNear(*D3DXVec3TransformNormal(&normal, &v, &t), {1, 2, 3});

  D3DXVECTOR3 a(1, 0, 0), b(0, 1, 0);
  ExpectNear(*D3DXVec3Cross(&a, &a, &b), {0, 0, 1});  // output aliasing the first input
  D3DXVECTOR3 n, zero(0, 0, 0);
  const D3DXVECTOR3 long3(3, 0, 4);
  ExpectNear(*D3DXVec3Normalize(&n, &long3), {0.6f, 0, 0.8f});
  ExpectNear(*D3DXVec3Normalize(&n, &zero), {0, 0, 0});
}

TEST(ColourMath, ConvertsToAndFromArgbWithClamping) {
  const D3DXCOLOR colour(0x80FF4000u);
  EXPECT_NEAR(colour.a, 128 / 255.0f, 1e-6f);
  EXPECT_EQ(colour.r, 1.0f);
  EXPECT_EQ(DWORD(colour), 0x80FF4000u);
  EXPECT_EQ(DWORD(D3DXCOLOR(2.0f, -1.0f, 0.5f, 1.0f)), 0xFFFF0080u);
}

TEST(PlaneMath, PlaneThroughPointsMeasuresSignedDistance) {
  const D3DXVECTOR3 p1(0, 2, 0), p2(0, 2, 1), p3(1, 2, 0);
  D3DXPLANE plane;
  D3DXPlaneFromPoints(&plane, &p1, &p2, &p3);
  const D3DXVECTOR3 above(5, 7, -3);
  EXPECT_NEAR(D3DXPlaneDotCoord(&plane, &above), 5.0f, 1e-6f);  // normal (p2-p1) x (p3-p1) = +y
  D3DXPLANE scaled(0, 4, 0, -8), unit;
  D3DXPlaneNormalize(&unit, &scaled);
  EXPECT_EQ(unit, D3DXPLANE(0, 1, 0, -2));
  D3DXVECTOR3 hit;
  const D3DXVECTOR3 from(1, 0, 1), to(1, 4, 1);
  ExpectNear(*D3DXPlaneIntersectLine(&hit, &plane, &from, &to), {1, 2, 1});
  const D3DXVECTOR3 sideways(2, 0, 1);
  EXPECT_EQ(D3DXPlaneIntersectLine(&hit, &plane, &from, &sideways), nullptr);
}

}  // namespace
