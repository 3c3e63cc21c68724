// 3-D math shared by every scene object (see scene_math.h). Scalars go through the double
// precision runtime functions and are rounded once, as the scene's recorded data expects.
#include "scene/scene_math.h"

#include <math.h>
#include <stdint.h>
#include <stdlib.h>

// Supplies the scalar, random, vector, matrix, angle, curve and culling functions of the scene.
// Points are row vectors: a matrix product applies its left factor first, and translation sits in
// the fourth row. Angles are in degrees, with heading measured in the xz plane from +x towards +z.
// For culling, a view matrix from BuildViewMatrix and a projection go into FrustumFromMatrices,
// whose planes BoxInFrustum tests. Random and RandUnit draw from one shared state, so an extra
// draw anywhere shifts all later values.
Frustum ViewFrustum = {};

// ---- Scalars ------------------------------------------------------------------------------

float Sin(float x) { return static_cast<float>(sin(x)); }
float Cos(float x) { return static_cast<float>(cos(x)); }
float Atan(float x) { return static_cast<float>(atan(x)); }
float Asin(float x) { return static_cast<float>(asin(x)); }
float Sqrt(float x) { return static_cast<float>(sqrt(x)); }
float Pow(float x, float y) { return static_cast<float>(pow(x, y)); }

float SignOf(float x) {
  if (x > 0) return 1.0f;
  if (x < 0) return -1.0f;
  return 0.0f;
}

namespace {
uint32_t randomState = 1;  // as after SeedRandom(1), like an unseeded rand()
}  // namespace

void SeedRandom(unsigned seed) { randomState = seed; }

int Random() {
  // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. From state 1 the new
  // state is 2745024, and its bits 16 to 30 give 41; results range from 0 to 32767.
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int>((randomState >> 16) & 0x7FFF);
}

// Both ends are possible: 32767 gives exactly 1, so scaling the result to an array index can reach
// the element count.
float RandUnit() { return static_cast<float>(Random() / 32767.0); }

// ---- Vectors and matrices -----------------------------------------------------------------

Vec3 Vec3Add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Vec3Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Vec3Scale(float s, Vec3 v) { return {s * v.x, s * v.y, s * v.z}; }
float Vec3Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Vec3Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Vec3LengthSq(Vec3 v) { return Vec3Dot(v, v); }
float Vec3Length(Vec3 v) { return Sqrt(Vec3LengthSq(v)); }

Vec3 Vec3Normalize(Vec3 v) {
  float length = Vec3Length(v);
  // A zero vector has no direction and is returned unchanged instead of being divided by zero.
  if (length <= 0) return v;
  return Vec3Scale(1.0f / length, v);
}

Matrix4 MatrixIdentity() {
  Matrix4 r = {};
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b) {
  // The product is built in a local matrix, so a caller may assign it over one of the inputs.
  Matrix4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      r.m[i][j] = sum;
    }
  }
  return r;
}

// w is returned without dividing by it, so after a projection the caller has to do the division.
Vec4 TransformPoint(Vec3 p, const Matrix4& m) {
  float in[4] = {p.x, p.y, p.z, 1.0f};
  float out[4];
  for (int j = 0; j < 4; ++j) {
    out[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + in[3] * m.m[3][j];
  }
  return {out[0], out[1], out[2], out[3]};
}

// Equals r0 dot (r1 cross r2), so it is 0 when the three rows lie in one plane and changes sign
// when two of them are swapped.
float Determinant3(Vec3 r0, Vec3 r1, Vec3 r2) {
  return r0.x * r1.y * r2.z + r0.y * r1.z * r2.x + r0.z * r1.x * r2.y - r0.z * r1.y * r2.x -
         r1.z * r2.y * r0.x - r2.z * r1.x * r0.y;
}

// ---- Angles ---------------------------------------------------------------------------------

Vec3 DirectionFromAngles(float heading, float pitch) {
  float h = heading * DEG_TO_RAD;
  float p = pitch * DEG_TO_RAD;
  return {Cos(h) * Cos(p), Sin(p), Sin(h) * Cos(p)};
}

// Expects a unit vector: a y beyond 1 or -1 makes the arcsine NaN.
float PitchDegrees(Vec3 d) { return Asin(d.y) / DEG_TO_RAD; }

float HeadingDegrees(Vec3 d) {
  // atan of +-infinity gives +-90 when d.x is 0, which the formula keeps on purpose.
  float h = Atan(d.z / d.x) / DEG_TO_RAD;
  // atan covers only -90 to 90, so the signs pick the quadrant: (-1, -1) in x and z gives 45 + 180
  // = 225, and (1, -1) gives -45 + 360 = 315. A vector with both at 0 yields NaN, so callers must
  // exclude it.
  if (d.x < 0) h += 180.0f;
  if (d.x > 0 && d.z < 0) h += 360.0f;
  return h;
}

Vec3 EvalBezier(float t, const BezierSegment& seg) {
  // The parameter runs backwards: t = 1 gives c0 and t = 0 gives c3. At t = 0.5 the weights are
  // 1/8, 3/8, 3/8 and 1/8.
  float s = 1.0f - t;
  float w0 = Pow(t, 3.0f);
  float w1 = 3.0f * Pow(t, 2.0f) * s;
  float w2 = 3.0f * t * Pow(s, 2.0f);
  float w3 = Pow(s, 3.0f);
  return {w0 * seg.c0.x + w1 * seg.c1.x + w2 * seg.c2.x + w3 * seg.c3.x,
          w0 * seg.c0.y + w1 * seg.c1.y + w2 * seg.c2.y + w3 * seg.c3.y,
          w0 * seg.c0.z + w1 * seg.c1.z + w2 * seg.c2.z + w3 * seg.c3.z};
}

// ---- View and culling -----------------------------------------------------------------------

HRESULT BuildViewMatrix(Vec3 eye, Vec3 at, Vec3 up, Matrix4* out) {
  const float kTiny = 1e-6f;
  *out = MatrixIdentity();
  Vec3 z = Vec3Sub(at, eye);
  float zLength = Vec3Length(z);
  // With eye and target at the same place there is no view direction; the output stays the
  // identity set above.
  if (zLength < kTiny) return E_INVALIDARG;
  z = Vec3Scale(1.0f / zLength, z);

  // Remove the view direction from up; fall back to +y, then +z, when up is parallel to it.
  const Vec3 candidates[3] = {up, {0, 1, 0}, {0, 0, 1}};
  Vec3 y = {0, 0, 0};
  float yLength = 0;
  for (const Vec3& candidate : candidates) {
    // For a view straight along +y, both up = +y and the first fallback shrink to zero here, and
    // +z becomes the up axis.
    y = Vec3Sub(candidate, Vec3Scale(Vec3Dot(candidate, z), z));
    yLength = Vec3Length(y);
    if (yLength >= kTiny) break;
  }
  if (yLength < kTiny) return E_INVALIDARG;
  y = Vec3Scale(1.0f / yLength, y);
  Vec3 x = Vec3Cross(y, z);

  Matrix4& m = *out;
  m.m[0][0] = x.x; m.m[0][1] = y.x; m.m[0][2] = z.x; m.m[0][3] = 0;
  m.m[1][0] = x.y; m.m[1][1] = y.y; m.m[1][2] = z.y; m.m[1][3] = 0;
  m.m[2][0] = x.z; m.m[2][1] = y.z; m.m[2][2] = z.z; m.m[2][3] = 0;
  // The dot products move the eye to the origin of view space.
  m.m[3][0] = -Vec3Dot(x, eye);
  m.m[3][1] = -Vec3Dot(y, eye);
  m.m[3][2] = -Vec3Dot(z, eye);
  m.m[3][3] = 1;
  return S_OK;
}

Frustum FrustumFromMatrices(const Matrix4& view, const Matrix4& projection) {
  Matrix4 m = MatrixMultiply(view, projection);
  auto column = [&m](int i) { return Plane{m.m[0][i], m.m[1][i], m.m[2][i], m.m[3][i]}; };
  auto add = [](Plane a, Plane b) { return Plane{a.a + b.a, a.b + b.b, a.c + b.c, a.d + b.d}; };
  auto sub = [](Plane a, Plane b) { return Plane{a.a - b.a, a.b - b.b, a.c - b.c, a.d - b.d}; };
  Plane c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
  Frustum f;
  // A clip-space point is inside on the right when x <= w, so column 3 minus column 0 is at least
  // 0 there. The planes are not normalised: their sign is usable, their value is not a distance.
  f.planes[kPlaneRight] = sub(c3, c0);
  f.planes[kPlaneLeft] = add(c3, c0);
  f.planes[kPlaneBottom] = add(c3, c1);
  f.planes[kPlaneTop] = sub(c3, c1);
  f.planes[kPlaneFar] = sub(c3, c2);
  f.planes[kPlaneNear] = add(c3, c2);
  return f;
}

bool BoxInFrustum(const Vec3 corners[8], const Frustum& frustum) {
  for (const Plane& p : frustum.planes) {
    // A box is rejected only when all eight corners lie outside the same plane. One that is
    // outside past a frustum corner can still pass, which costs a draw but never drops a visible
    // box.
    bool anyInside = false;
    for (int i = 0; i < 8 && !anyInside; ++i) {
      anyInside = p.a * corners[i].x + p.b * corners[i].y + p.c * corners[i].z + p.d >= 0;
    }
    if (!anyInside) return false;
  }
  return true;
}
