// Math helpers: the angle conventions, the reversed Bezier parameter, the view matrix's
// fallbacks and the conservative box test.
#include "scene/scene_math.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SceneMath, HeadingQuadrants) {
  struct Case { Vec3 d; float heading; } cases[] = {
      {{1, 0, 0}, 0},           {{0.7071f, 0, 0.7071f}, 45},   {{-1, 0, 0}, 180},
      {{-0.7071f, 0, -0.7071f}, 225}, {{0.7071f, 0, -0.7071f}, 315}, {{-0.7071f, 0, 0.7071f}, 135},
      {{0, 0, 1}, 90},          {{0, 0, -1}, -90},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(HeadingDegrees(c.d), c.heading, 1e-3f) << c.d.x << "," << c.d.z;
  }
}

TEST(SceneMath, DirectionAndAnglesRoundTrip) {
  for (float heading : {10.0f, 100.0f, 200.0f, 300.0f}) {
    for (float pitch : {-60.0f, 0.0f, 45.0f}) {
      Vec3 d = DirectionFromAngles(heading, pitch);
      EXPECT_NEAR(Vec3Length(d), 1.0f, 1e-5f);
      EXPECT_NEAR(HeadingDegrees(d), heading, 1e-2f);
      EXPECT_NEAR(PitchDegrees(d), pitch, 1e-2f);
    }
  }
  Vec3 up = DirectionFromAngles(0, 90);
  EXPECT_NEAR(up.y, 1.0f, 1e-6f);
}

TEST(SceneMath, BezierEndsAndMidpoint) {
  BezierSegment seg = {{1, 2, 3}, {4, -1, 0}, {-2, 5, 7}, {9, 9, -9}};
  Vec3 start = EvalBezier(1, seg), end = EvalBezier(0, seg), mid = EvalBezier(0.5f, seg);
  EXPECT_EQ(start.x, 1); EXPECT_EQ(start.y, 2); EXPECT_EQ(start.z, 3);
  EXPECT_EQ(end.x, 9); EXPECT_EQ(end.y, 9); EXPECT_EQ(end.z, -9);
  EXPECT_FLOAT_EQ(mid.x, (1 + 12 - 6 + 9) / 8.0f);
  EXPECT_FLOAT_EQ(mid.y, (2 - 3 + 15 + 9) / 8.0f);
  EXPECT_FLOAT_EQ(mid.z, (3 + 0 + 21 - 9) / 8.0f);
}

TEST(SceneMath, ViewMatrixMapsEyeAndLookDirection) {
  Matrix4 v;
  ASSERT_EQ(BuildViewMatrix({1, 2, 3}, {1, 2, 10}, {0, 1, 0}, &v), S_OK);
  Vec4 eye = TransformPoint({1, 2, 3}, v);
  Vec4 ahead = TransformPoint({1, 2, 5}, v);
  Vec4 above = TransformPoint({1, 3, 3}, v);
  EXPECT_NEAR(eye.x, 0, 1e-6f); EXPECT_NEAR(eye.y, 0, 1e-6f); EXPECT_NEAR(eye.z, 0, 1e-6f);
  EXPECT_NEAR(ahead.z, 2, 1e-6f);
  EXPECT_NEAR(above.y, 1, 1e-6f);
  // Left-handed: +x world is to the right when looking along +z.
  EXPECT_NEAR(TransformPoint({2, 2, 3}, v).x, 1, 1e-6f);
}

TEST(SceneMath, ViewMatrixFallbacksAndFailure) {
  Matrix4 v;
  // Up parallel to the view direction: +y is parallel too, so +z is used.
  ASSERT_EQ(BuildViewMatrix({0, 0, 0}, {0, 5, 0}, {0, 1, 0}, &v), S_OK);
  EXPECT_NEAR(v.m[2][1], 1, 1e-6f);  // world z becomes view y
  EXPECT_NEAR(v.m[1][2], 1, 1e-6f);  // world y becomes view z

  v.m[0][1] = 7;
  EXPECT_EQ(BuildViewMatrix({3, 3, 3}, {3, 3, 3}, {0, 1, 0}, &v), E_INVALIDARG);
  Matrix4 identity = MatrixIdentity();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(v.m[i][j], identity.m[i][j]);
}

TEST(SceneMath, MatrixMultiplyAgreesWithTransform) {
  Matrix4 a = MatrixIdentity(), b = MatrixIdentity();
  a.m[3][0] = 5;            // translate x by 5
  b.m[0][0] = 2;            // then scale x by 2
  Matrix4 ab = MatrixMultiply(a, b);
  EXPECT_FLOAT_EQ(TransformPoint({1, 0, 0}, ab).x, 12);
  a = MatrixMultiply(a, a);  // output may alias the input
  EXPECT_FLOAT_EQ(a.m[3][0], 10);
}

TEST(SceneMath, FrustumCullsOnlyBoxesWhollyOutsideOnePlane) {
  Matrix4 view;
  ASSERT_EQ(BuildViewMatrix({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, &view), S_OK);
  // A 90-degree projection with near 1 and far 100.
  Matrix4 proj = {};
  proj.m[0][0] = 1; proj.m[1][1] = 1;
  proj.m[2][2] = 100.0f / 99.0f; proj.m[2][3] = 1; proj.m[3][2] = -100.0f / 99.0f;
  Frustum f = FrustumFromMatrices(view, proj);
  auto box = [](Vec3 lo, Vec3 hi, Vec3 out[8]) {
    for (int i = 0; i < 8; ++i) {
      out[i] = {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
    }
  };
  Vec3 corners[8];
  box({-1, -1, 10}, {1, 1, 12}, corners);
  EXPECT_TRUE(BoxInFrustum(corners, f));
  box({20, -1, 10}, {30, 1, 12}, corners);  // right of the right plane x = z
  EXPECT_FALSE(BoxInFrustum(corners, f));
  box({10, -1, 10}, {30, 1, 12}, corners);  // one corner exactly on it counts as inside
  EXPECT_TRUE(BoxInFrustum(corners, f));
  box({-1, -1, 150}, {1, 1, 160}, corners);  // beyond the far plane
  EXPECT_FALSE(BoxInFrustum(corners, f));
}

TEST(SceneMath, RandomFollowsTheWindowsRuntimesSequence) {
  struct Case {
    unsigned seed;
    std::vector<int> first;
  } cases[] = {
      {1, {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}},
      {0, {38, 7719, 21238, 2437, 8855, 11797, 8365, 32285, 10450, 30612}},
  };
  for (const Case& c : cases) {
    SeedRandom(c.seed);
    std::vector<int> drawn;
    for (size_t i = 0; i < c.first.size(); ++i) drawn.push_back(Random());
    EXPECT_EQ(drawn, c.first) << "seed " << c.seed;
  }
  // Seeding again starts the sequence again.
  SeedRandom(1);
  EXPECT_EQ(Random(), 41);
  EXPECT_FLOAT_EQ(RandUnit(), 18467 / 32767.0f);
}

TEST(SceneMath, RandUnitSpansTheUnitIntervalInclusive) {
  float lo = 1, hi = 0;
  SeedRandom(1);
  for (int i = 0; i < 400000; ++i) {
    float r = RandUnit();
    lo = r < lo ? r : lo;
    hi = r > hi ? r : hi;
  }
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 1.0f);
}

}  // namespace
