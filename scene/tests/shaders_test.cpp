// The four vertex shaders, assembled from resources/shaders and run on known inputs with the
// constant registers the scene loads, against the formulas they implement.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include "scene/tests/vs11_evaluator.h"

namespace {

// Runs each vertex shader in an interpreter and compares its outputs with the same formulas worked
// out in C++. A test fills a Vs11Machine with constants and vertex inputs, RunShader assembles the
// file and executes it on a copy, and the returned copy holds the output registers. The constants
// below must agree with the factors in the expected formulas, so a change to one side needs the
// same change on the other.
constexpr float kPi = 3.14159265f;

void Set(Vs11Machine* m, int reg, float x, float y, float z, float w) {
  m->c[reg][0] = x, m->c[reg][1] = y, m->c[reg][2] = z, m->c[reg][3] = w;
}
void Input(Vs11Machine* m, int reg, float x, float y, float z, float w = 1) {
  m->v[reg][0] = x, m->v[reg][1] = y, m->v[reg][2] = z, m->v[reg][3] = w;
}

// c4..c7 = transpose(M): here M is a translation, so the test also sees the rows' order.
void ClipTranslation(Vs11Machine* m, float tx, float ty, float tz) {
  // The translation sits in w of each row, so a four-component dot product of c4 with (x, y, z, 1)
  // gives x + tx.
  Set(m, 4, 1, 0, 0, tx);
  Set(m, 5, 0, 1, 0, ty);
  Set(m, 6, 0, 0, 1, tz);
  Set(m, 7, 0, 0, 0, 1);
}

// Position of angle a within one turn that starts at -pi, as a fraction from 0 up to 1. Callers
// undo it with * 2 * kPi - kPi, which brings the angle into -pi..pi: a = 0 gives 0.5 and returns
// to 0. Because floorf rounds down, negative angles wrap the same way.
float Wrap(float a) { return (a + kPi) / (2 * kPi) - floorf((a + kPi) / (2 * kPi)); }
// Uses the truncated coefficients loaded into c20 instead of cosf, so that the expected value
// carries the same error as the shader. At pi the series gives about -1.275, not -1, which is far
// outside the tolerances used here.
float CosSeries(float a) { return 1 - 0.5f * a * a + 0.041f * powf(a, 4) - 0.001388f * powf(a, 6); }

// Takes the machine by value, so one prepared machine can serve several runs. The checks are
// EXPECT because gtest's ASSERT needs a function returning void; after a failure the machine still
// comes back and the caller's own checks run.
Vs11Machine RunShader(const char* shader, Vs11Machine m) {
  std::vector<DWORD> tokens = AssembleShaderFile(shader);
  EXPECT_FALSE(tokens.empty()) << shader;
  EXPECT_TRUE(RunVs11(tokens, &m)) << shader;
  return m;
}

TEST(Shaders, AllFourAssemble) {
  for (const char* name : {"River.vsh", "WaterFall.vsh", "grass.vsh", "BillBoard.vsh"}) {
    std::vector<DWORD> tokens = AssembleShaderFile(name);
    // Must stop the test here, because the next line reads tokens[0].
    ASSERT_FALSE(tokens.empty()) << name;
    EXPECT_EQ(tokens[0], 0xFFFE0101u) << name;
  }
}

TEST(Shaders, RiverWavesAndScroll) {
  Vs11Machine m;
  Set(&m, 0, 0, 0.5f, 1, 2);
  Set(&m, 20, 1, -0.5f, 0.041f, -0.001388f);
  Set(&m, 21, kPi, 1 / (2 * kPi), 2 * kPi, 10.05f);
  // The 5 and the 2 are the phase factors of waves a and b below; the two 0.25 values in c23 are
  // their amplitudes.
  Set(&m, 22, 5, 1, 2, 0.75f);
  Set(&m, 23, 0.25f, 0.25f, 7, 0.75f);
  ClipTranslation(&m, 100, 0, 0);
  // The case t = 3000 gives wave a an angle of -14932.5, over 2300 turns from zero. Floats are
  // about 0.001 apart there, which the wider tolerance on y leaves room for.
  struct Case { float t, u, v; } cases[] = {{0, 0, 0}, {1.3f, 0.4f, 1}, {17.25f, 3.9f, 0}, {3000, 12.5f, 1}};
  for (const Case& c : cases) {
    Set(&m, 1, c.t, 0, 0, 0);
    Input(&m, 0, 4, 10, -6);
    Input(&m, 5, 0.2f, 0.4f, 0.6f, 0.8f);
    Input(&m, 7, c.u, c.v, 0);
    Vs11Machine out = RunShader("River.vsh", m);
    // The two waves run in opposite directions in t. For t = 1.3, u = 0.4, v = 1, a is 0.5 and b
    // is 5.4, wrapped to about -0.883, so the lift is about 0.378.
    float a = Wrap(5 * (c.u - c.t + c.v)) * 2 * kPi - kPi;
    float b = Wrap(2 * (c.u + c.t + c.v)) * 2 * kPi - kPi;
    float lift = 0.25f * CosSeries(a) + 0.25f * CosSeries(b);
    EXPECT_NEAR(out.oPos[0], 104, 1e-4f);
    EXPECT_NEAR(out.oPos[1], 10 + lift, 2e-3f) << c.t;
    EXPECT_NEAR(out.oPos[2], -6, 1e-4f);
    EXPECT_EQ(out.oPos[3], 1);
    EXPECT_NEAR(out.oT[0][0], c.u - c.t, 1e-3f);
    EXPECT_EQ(out.oT[0][1], c.v);
    EXPECT_EQ(out.oD[0][3], 0.8f);
  }
}

// The spray's constants and a camera turned a quarter about y: right = (0, 0, -1), up = y.
Vs11Machine SprayMachine(float t, float phase, float cornerX, float cornerY) {
  Vs11Machine m;
  // Length of one fall, about 5.513. It takes the place that 2 * pi has in the river's c21, so
  // time wraps at this period.
  const float period = 1.755f * kPi;
  Set(&m, 0, 0, 0.5f, 1, 2);
  Set(&m, 1, t, 0, 0, 0);
  Set(&m, 20, 1, -0.5f, 0.041f, -0.001388f);
  Set(&m, 21, period, 1 / period, period, 10.05f);
  Set(&m, 22, 3, 8, 0, 0);
  // With no translation the clip matrix is the identity, and oPos can be compared directly with
  // world positions.
  ClipTranslation(&m, 0, 0, 0);
  // View rows (_11 _12 _13 _14) ...: the right axis is the first column, up the second.
  Set(&m, 26, 0, 0, 1, 0);
  Set(&m, 27, 0, 1, 0, 0);
  Set(&m, 28, -1, 0, 0, 0);
  Set(&m, 29, 0, 0, 0, 1);
  Input(&m, 0, cornerX, cornerY, 0);
  Input(&m, 3, 33, 28, -4);
  Input(&m, 5, 1, 1, 1, 45.0f / 255);
  Input(&m, 7, 0, 1, 0);
  // v8 carries the half-size before growth in x and the particle's phase in y.
  Input(&m, 8, 1.5f, phase, 0);
  return m;
}

TEST(Shaders, SprayFallsAlongItsParabola) {
  const float period = 1.755f * kPi;
  for (float t : {0.0f, 0.8f, 3.1f, 100.0f}) {
    const float phase = 12.5f;
    // p is the fraction of the fall completed and s the same progress in time units. At t = 0 the
    // phase 12.5 gives p = 0.267, s = 1.473 and half = 2.702, so the corner lands near (31.527,
    // 23.128, -6.702).
    float p = (t + phase) / period - floorf((t + phase) / period);
    float s = p * period, half = 1.5f * (1 + 3 * p);
    Vs11Machine out = RunShader("WaterFall.vsh", SprayMachine(t, phase, 1, -1));
    // Corner (1, -1): one half-size along the right axis (0, 0, -1), one down.
    EXPECT_NEAR(out.oPos[0], 33 - s, 1e-3f) << t;
    EXPECT_NEAR(out.oPos[1], 28 - s * s - half, 2e-3f) << t;
    EXPECT_NEAR(out.oPos[2], -4 - half, 1e-3f) << t;
    EXPECT_EQ(out.oPos[3], 1);
    EXPECT_NEAR(out.oD[0][3], 45.0f / 255, 1e-6f);
    EXPECT_EQ(out.oT[1][0], 1.5f);
  }
  // Phases one period apart move in lockstep.
  Vs11Machine a = RunShader("WaterFall.vsh", SprayMachine(2, 1, -1, 1));
  Vs11Machine b = RunShader("WaterFall.vsh", SprayMachine(2, 1 + period, -1, 1));
  EXPECT_NEAR(a.oPos[0], b.oPos[0], 1e-3f);
  EXPECT_NEAR(a.oPos[1], b.oPos[1], 1e-3f);
}

// Four waves are computed side by side, one per register component, so each of c11 to c16 holds
// one coefficient for all four. The texture coordinate v also sets stiffness: 1 at the root,
// towards 0 at the tip.
Vs11Machine GrassMachine(float t, float x, float y, float z, float v) {
  Vs11Machine m;
  Set(&m, 0, 0, 0.5f, 1, 2);
  Set(&m, 1, t, 0, 0, 0);
  ClipTranslation(&m, 0, 0, 0);
  Set(&m, 8, -0.16161616f, 0.0083333f, -0.00019841f, 0.0000027557f);
  Set(&m, 10, 1.07f, 0, 0, 0);
  Set(&m, 11, 0.4f, 0.4f, 0, 0.25f);
  Set(&m, 12, -0.2f, -0.133f, -0.233f, -0.1f);
  Set(&m, 13, 0.1f, 0.2f, 0.3f, 0.3f);
  Set(&m, 14, -0.006f, -0.012f, 0.024f, 0.048f);
  Set(&m, 15, -0.003f, -0.006f, -0.012f, -0.048f);
  Set(&m, 16, 0.105f, 0.21f, 0.245f, 0.35f);
  Set(&m, 17, 4, kPi / 2, kPi, 2 * kPi);
  Set(&m, 18, 0.35f, 0.1f, 0.1f, 0.03f);
  Set(&m, 19, 0.6f, 0.7f, 0.2f, 0);
  Input(&m, 0, x, y, z);
  Input(&m, 7, 0.5f, v, 0);
  return m;
}

TEST(Shaders, GrassBendsTipsAndShades) {
  // These tables repeat c8 and c11 to c18 of GrassMachine and have to be changed together with
  // them.
  const float kx[4] = {-0.006f, -0.012f, 0.024f, 0.048f}, ky[4] = {-0.003f, -0.006f, -0.012f, -0.048f};
  const float kt[4] = {0.105f, 0.21f, 0.245f, 0.35f}, series[4] = {-0.16161616f, 0.0083333f, -0.00019841f, 0.0000027557f};
  const float wx[4] = {0.4f, 0.4f, 0, 0.25f}, wy[4] = {-0.2f, -0.133f, -0.233f, -0.1f}, wz[4] = {0.1f, 0.2f, 0.3f, 0.3f};
  const float shade[4] = {0.35f, 0.1f, 0.1f, 0.03f};
  for (float t : {0.0f, 2.5f, 40.0f}) {
    const float x = 120, y = 9, z = -40, v = 0.01f;
    float d[3] = {}, g = 0;
    for (int k = 0; k < 4; ++k) {
      float phase = kx[k] * x + ky[k] * y + kt[k] * t;
      // The factor 1.07 stretches the range to -pi..1.14 pi. At t = 0 the first wave has phase
      // -0.747, fraction 0.253 and angle about -1.44.
      float a = (1.07f * (phase - floorf(phase)) - 0.5f) * 2 * kPi;
      float sn = a + series[0] * powf(a, 3) + series[1] * powf(a, 5) + series[2] * powf(a, 7) + series[3] * powf(a, 9);
      d[0] += sn * wx[k], d[1] += sn * wy[k], d[2] += sn * wz[k], g += sn * shade[k];
    }
    // Squaring keeps the lower blade stiff: v = 0.01 gives 0.9801 of the full displacement, v = 1
    // gives none.
    const float bend = (1 - v) * (1 - v);
    Vs11Machine tip = RunShader("grass.vsh", GrassMachine(t, x, y, z, v));
    EXPECT_NEAR(tip.oPos[0], x + d[0] * bend, 1e-3f) << t;
    EXPECT_NEAR(tip.oPos[1], y + d[1] * bend, 1e-3f) << t;
    EXPECT_NEAR(tip.oPos[2], z + d[2] * bend, 1e-3f) << t;
    EXPECT_NEAR(tip.oD[0][0], 0.7f - 0.6f * g, 1e-4f);
    EXPECT_NEAR(tip.oD[0][1], 0.7f - 0.2f * g, 1e-4f);
    EXPECT_NEAR(tip.oD[0][2], 0.7f - 0.6f * g, 1e-4f);
    EXPECT_NEAR(tip.oD[0][3], 0.7f - 0.2f * g, 1e-4f);
    EXPECT_EQ(tip.oT[0][1], v);
    // Roots (v = 1) never move.
    Vs11Machine root = RunShader("grass.vsh", GrassMachine(t, x, y, z, 1));
    // Exact comparison holds because the displacement is multiplied by zero.
    EXPECT_EQ(root.oPos[0], x);
    EXPECT_EQ(root.oPos[1], y);
    EXPECT_EQ(root.oPos[2], z);
  }
}

Vs11Machine TreeMachine(float t, float anchorX, float cornerX, float cornerY, float size, float sway) {
  Vs11Machine m;
  Set(&m, 0, 0, 0.5f, 1, 2);
  // Time arrives already multiplied by 1.65, so the expected angle below applies the factor
  // itself.
  Set(&m, 1, 1.65f * t, 0, 0, 0);
  ClipTranslation(&m, 0, 0, 0);
  Set(&m, 20, 1, -0.5f, 0.041f, -0.001388f);
  Set(&m, 21, kPi, 1 / (2 * kPi), 2 * kPi, 10.5f);
  Set(&m, 23, 0.15f, 0.25f, 7, 0.75f);
  Set(&m, 24, 1, -1.0f / 6, 1.0f / 120, -1.0f / 5040);
  // A view turned a quarter about y, translation removed: right (0, 0, -1), up (0, 1, 0).
  Set(&m, 26, 0, 0, 1, 0);
  Set(&m, 27, 0, 1, 0, 0);
  Set(&m, 28, -1, 0, 0, 0);
  Set(&m, 29, 0, 0, 0, 1);
  Input(&m, 0, cornerX, cornerY, 0);
  Input(&m, 3, anchorX, 7, 3);
  Input(&m, 5, 1, 1, 1, 70.0f / 255);
  // These are 7/256 and 249/256, which floats hold exactly, so the test can compare the copied
  // coordinate with EXPECT_EQ.
  Input(&m, 7, 0.02734375f, 0.97265625f, 0);
  Input(&m, 8, size, sway, 0);
  return m;
}

TEST(Shaders, BillboardFacesTheCameraAndRocks) {
  for (float t : {0.0f, 0.7f, 9.0f}) {
    const float anchorX = 2, size = 3, sway = 0.8f, x = -1, y = -1.5f;
    float theta = Wrap(1.65f * t + anchorX) * 2 * kPi - kPi;
    float phi = CosSeries(theta) * 0.15f * sway;
    float c = CosSeries(phi), s = phi - powf(phi, 3) / 6 + powf(phi, 5) / 120 - powf(phi, 7) / 5040;
    // Turns the corner by -phi about the anchor before it is scaled by size.
    float rx = c * x + s * y, ry = -s * x + c * y;
    Vs11Machine out = RunShader("BillBoard.vsh", TreeMachine(t, anchorX, x, y, size, sway));
    // The right axis points along -z, so the sideways offset rx shows up in z and x stays at the
    // anchor.
    EXPECT_NEAR(out.oPos[0], anchorX, 1e-4f) << t;
    EXPECT_NEAR(out.oPos[1], 7 + ry * size, 1e-4f) << t;
    EXPECT_NEAR(out.oPos[2], 3 - rx * size, 1e-4f) << t;
    EXPECT_EQ(out.oPos[3], 1);
    EXPECT_EQ(out.oT[0][0], 0.02734375f);
    EXPECT_EQ(out.oT[1][1], sway);
    EXPECT_NEAR(out.oD[0][3], 70.0f / 255, 1e-6f);
  }
  // Without sway the picture stands still: 1.5 sizes below the anchor, 1 to the side.
  Vs11Machine still = RunShader("BillBoard.vsh", TreeMachine(5, 2, 1, -1.5f, 2, 0));
  EXPECT_NEAR(still.oPos[1], 7 - 3, 1e-6f);
  EXPECT_NEAR(still.oPos[2], 3 - 2, 1e-6f);
  // Trees whose anchors share x rock in step: the same angle whatever their size.
  Vs11Machine a = RunShader("BillBoard.vsh", TreeMachine(1.2f, 5, 1, 0.5f, 1, 1));
  Vs11Machine b = RunShader("BillBoard.vsh", TreeMachine(1.2f, 5, 1, 0.5f, 2, 1));
  Vs11Machine other = RunShader("BillBoard.vsh", TreeMachine(1.2f, 6, 1, 0.5f, 1, 1));
  EXPECT_NEAR(2 * (a.oPos[1] - 7), b.oPos[1] - 7, 1e-5f);
  EXPECT_NEAR(2 * (a.oPos[2] - 3), b.oPos[2] - 3, 1e-5f);
  // Moving the anchor from x = 5 to 6 shifts the phase by one radian, which must show in the
  // height.
  EXPECT_GT(fabsf(a.oPos[1] - other.oPos[1]), 1e-3f);
}

}  // namespace
