// Sun and lens flare: visibility and sprite size by off-axis angle, the flare line, and the
// viewport quad.
#include "scene/sun_flare.h"

#include <gtest/gtest.h>
#include <math.h>

namespace {

Matrix4 SceneProjection() {
  const float zn = 0.05f, zf = 300.0f;
  Matrix4 p = MatrixIdentity();
  p.m[0][0] = 1.0f / tanf(0.9424778f / 2);
  p.m[1][1] = 1.0f / tanf(0.7679449f / 2);
  p.m[2][2] = zf / (zf - zn);
  p.m[2][3] = 1;
  p.m[3][2] = -zn * zf / (zf - zn);
  return p;
}

SunFlare Sun() {
  SunFlare sun;
  sun.azimuth = 45;
  sun.elevation = 29;
  sun.distance = 100;
  return sun;
}

// A camera at eye looking off the sun by offAxis degrees (straight down from it).
SunPlacement Look(float offAxis, Vec3 eye = {0, 0, 0}) {
  SunFlare sun = Sun();
  Vec3 look = DirectionFromAngles(45, 29 - offAxis);
  Matrix4 view;
  EXPECT_EQ(BuildViewMatrix(eye, Vec3Add(eye, look), {0, 1, 0}, &view), S_OK);
  return PlaceSun(sun, MatrixIdentity(), view, SceneProjection());
}

TEST(SunPlacement, SizeAndVisibilityByAngle) {
  SunPlacement straight = Look(0);
  ASSERT_TRUE(straight.visible);
  EXPECT_NEAR(straight.angle, 0, 1e-2f);
  EXPECT_NEAR(straight.size, 1.1f, 1e-3f);
  EXPECT_NEAR(straight.w, 0.825f, 1e-3f);
  EXPECT_NEAR(straight.sx, 0.5f, 1e-4f);
  EXPECT_NEAR(straight.sy, 0.5f, 1e-4f);
  EXPECT_NEAR(straight.x, 0.5f - 0.4125f, 1e-3f);

  SunPlacement at11 = Look(11);
  EXPECT_NEAR(at11.size, 0.35f + 0.375f, 1e-3f);
  EXPECT_LT(at11.sy, 0.5f);  // the sun is above the view direction

  SunPlacement at31 = Look(31);
  EXPECT_TRUE(at31.visible);
  EXPECT_NEAR(at31.size, 0.35f, 1e-6f);
  EXPECT_FALSE(Look(33).visible);
  SunPlacement behind = Look(180);
  EXPECT_FALSE(behind.visible);
  EXPECT_LT(behind.angle, 0);
}

TEST(SunPlacement, CameraPositionDoesNotMoveTheSun) {
  SunPlacement here = Look(11);
  SunPlacement there = Look(11, {500, -40, 1200});
  EXPECT_NEAR(here.sx, there.sx, 1e-5f);
  EXPECT_NEAR(here.sy, there.sy, 1e-5f);
}

TEST(FlareLine, ElementsSitAlongTheLineThroughTheCentre) {
  struct Case { float sx, sy, position, ex, ey; } cases[] = {
      {0.8f, 0.3f, 0.5f, 0.35f, 0.6f},     // halfway to the point opposite the sun
      {0.8f, 0.3f, -0.75f, 0.725f, 0.35f},  // three quarters of the way to the sun
      {0.2f, 0.9f, 1.0f, 0.8f, 0.1f},       // the opposite point itself
      {0.5f, 0.1f, -1.0f, 0.5f, 0.1f},      // straight above the centre
      {0.5f, 0.5f, 0.95f, 0.5f, 0.5f},      // sun at the centre: no direction, no NaN
  };
  for (const Case& c : cases) {
    float ex, ey;
    FlareElementCentre(c.sx, c.sy, c.position, &ex, &ey);
    EXPECT_NEAR(ex, c.ex, 1e-5f) << c.sx << "," << c.sy << " @" << c.position;
    EXPECT_NEAR(ey, c.ey, 1e-5f) << c.sx << "," << c.sy << " @" << c.position;
  }
}

TEST(FlareQuad, WritesCornersInViewportPixels) {
  D3DVIEWPORT8 vp = {10, 20, 800, 600, 0, 1};
  ScreenVertex q[4] = {};
  q[0].z = 0.98f;
  WriteViewportQuad(q, vp, 0.25f, 0.5f, 0.5f, 0.25f, 0x80FF0000, 0, 0, 1, 1);
  const float expected[4][4] = {{210, 470, 0, 1}, {210, 320, 0, 0}, {610, 470, 1, 1}, {610, 320, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(q[i].x, expected[i][0]);
    EXPECT_FLOAT_EQ(q[i].y, expected[i][1]);
    EXPECT_FLOAT_EQ(q[i].u, expected[i][2]);
    EXPECT_FLOAT_EQ(q[i].v, expected[i][3]);
    EXPECT_EQ(q[i].colour, 0x80FF0000u);
  }
  EXPECT_FLOAT_EQ(q[0].z, 0.98f);  // z and rhw keep what creation wrote
}

}  // namespace
