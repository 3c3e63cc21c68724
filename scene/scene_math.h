// 3-D math shared by every scene object: vectors, row-vector matrices in the Direct3D layout,
// planes and the view frustum, reversed-parameter Bezier segments, the camera's angle
// conventions and the scene's unit random number. Plain values, single precision.
#pragma once

#include <windows.h>

// ---- Types ------------------------------------------------------------------------------

struct Vec3 {
  float x, y, z;
};

struct Vec4 {
  float x, y, z, w;
};

// Row-major, row vectors (v' = v * M), translation in the fourth row: D3DMATRIX's layout.
struct Matrix4 {
  float m[4][4];
};

// A point p is inside when a*p.x + b*p.y + c*p.z + d >= 0.
struct Plane {
  float a, b, c, d;
};

enum FrustumPlane { kPlaneRight, kPlaneLeft, kPlaneBottom, kPlaneTop, kPlaneFar, kPlaneNear, kFrustumPlaneCount };

struct Frustum {
  Plane planes[kFrustumPlaneCount];
};

// t = 1 evaluates to c0 and t = 0 to c3: paths are walked with t falling from 1 to 0.
struct BezierSegment {
  Vec3 c0, c1, c2, c3;
};

constexpr float DEG_TO_RAD = 0.017453292f;

// The view frustum of the current frame, refreshed after the view transform is set.
extern Frustum ViewFrustum;

// ---- Scalars (computed in double, rounded to float) ---------------------------------------

float Sin(float x);
float Cos(float x);
float Atan(float x);
float Asin(float x);
float Sqrt(float x);
float Pow(float x, float y);
float SignOf(float x);
// The scene's one random generator, the same on every target: the 15-bit linear congruential
// sequence of the Windows C runtime's rand(), which the scene's draws were made for.
void SeedRandom(unsigned seed);  // srand's counterpart
int Random();                    // 0 .. 32767
// Random() / 32767: the upper end 1.0 is reachable, so index users must clamp.
float RandUnit();

// ---- Vectors and matrices -----------------------------------------------------------------

Vec3 Vec3Add(Vec3 a, Vec3 b);
Vec3 Vec3Sub(Vec3 a, Vec3 b);
Vec3 Vec3Scale(float s, Vec3 v);
float Vec3Dot(Vec3 a, Vec3 b);
Vec3 Vec3Cross(Vec3 a, Vec3 b);
float Vec3LengthSq(Vec3 v);
float Vec3Length(Vec3 v);
// Returns v unchanged when its length is zero, so callers never see NaN from a zero vector.
Vec3 Vec3Normalize(Vec3 v);

Matrix4 MatrixIdentity();
// a * b; safe when the result is assigned back to an input.
Matrix4 MatrixMultiply(const Matrix4& a, const Matrix4& b);
// p * m as a point (w = 1), returning all four homogeneous components.
Vec4 TransformPoint(Vec3 p, const Matrix4& m);
float Determinant3(Vec3 r0, Vec3 r1, Vec3 r2);

// ---- Angles: heading 0 looks along +x, 90 along +z; pitch 90 looks up ---------------------

Vec3 DirectionFromAngles(float heading, float pitch);
float PitchDegrees(Vec3 d);
// In [0, 360) whenever d.x != 0; +-90 when d.x = 0 (callers that care say so).
float HeadingDegrees(Vec3 d);

Vec3 EvalBezier(float t, const BezierSegment& seg);

// ---- View and culling -----------------------------------------------------------------------

// D3DXMatrixLookAtLH for usable input; E_INVALIDARG and the identity when eye and at coincide
// or no up vector can be found.
HRESULT BuildViewMatrix(Vec3 eye, Vec3 at, Vec3 up, Matrix4* out);
// Planes from the columns of view * projection, not normalised (only signs are tested).
Frustum FrustumFromMatrices(const Matrix4& view, const Matrix4& projection);
// Conservative: false only when all eight corners lie strictly outside one plane.
bool BoxInFrustum(const Vec3 corners[8], const Frustum& frustum);
