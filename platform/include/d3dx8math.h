// D3DX 8 math: vector, matrix, quaternion and plane types with their operators, and the
// functions on them. Row vectors and left-handed conventions, as Direct3D uses them.
#pragma once

#include <math.h>

#include <windows.h>

#include "d3d8types.h"

// Small float structs and the functions that work on them, laid out so Direct3D can read them
// directly. The structs hold only their floats, and the vector, matrix, quaternion and plane types
// convert to a pointer to their first float for calls that want a raw array. Cheap operations are
// inline here, while the longer ones are WINAPI functions that are only declared. Functions with a
// vector, matrix, quaternion or plane result take the destination as their first argument and
// return a pointer to it, so calls can be nested. Nothing is shared between calls, and the inline
// code does not check its pointers for null.
#define D3DX_PI ((FLOAT)3.141592654f)
#define D3DX_1BYPI ((FLOAT)0.318309886f)
// The argument is parenthesised, so a sum such as a + b is scaled as a whole. D3DXToRadian(90.0f)
// gives about 1.5708.
#define D3DXToRadian(degree) ((degree) * (D3DX_PI / 180.0f))
#define D3DXToDegree(radian) ((radian) * (180.0f / D3DX_PI))

// ---- Types ------------------------------------------------------------------------------------

struct D3DXVECTOR2 {
  FLOAT x, y;
  // Leaves x and y uninitialised in a plain declaration, whereas D3DXVECTOR2{} sets them to zero.
  // The other defaulted constructors below behave the same way.
  D3DXVECTOR2() = default;
  D3DXVECTOR2(FLOAT fx, FLOAT fy) : x(fx), y(fy) {}
  // Reads two consecutive floats, so pf must point to at least that many. It is explicit so that a
  // bare pointer never turns into a vector unnoticed.
  explicit D3DXVECTOR2(CONST FLOAT* pf) : x(pf[0]), y(pf[1]) {}
  // Relies on y directly following x. This conversion also makes v[1] work as an index into the
  // components.
  operator FLOAT*() { return &x; }
  operator CONST FLOAT*() const { return &x; }
  D3DXVECTOR2 operator+(const D3DXVECTOR2& v) const { return {x + v.x, y + v.y}; }
  D3DXVECTOR2 operator-(const D3DXVECTOR2& v) const { return {x - v.x, y - v.y}; }
  D3DXVECTOR2 operator*(FLOAT f) const { return {x * f, y * f}; }
  // Exact comparison without tolerance: results that differ only by rounding are unequal, and a
  // NaN component makes a vector unequal even to itself.
  bool operator==(const D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
};

// Adds no data to D3DVECTOR, so a pointer to one can go wherever Direct3D takes a D3DVECTOR
// pointer.
struct D3DXVECTOR3 : public D3DVECTOR {
  D3DXVECTOR3() = default;
  // Deliberately implicit, so a D3DVECTOR member of a Direct3D structure can be assigned to this
  // type or used as the right operand of its operators.
  D3DXVECTOR3(const D3DVECTOR& v) : D3DVECTOR(v) {}
  D3DXVECTOR3(FLOAT fx, FLOAT fy, FLOAT fz) : D3DVECTOR{fx, fy, fz} {}
  explicit D3DXVECTOR3(CONST FLOAT* pf) : D3DVECTOR{pf[0], pf[1], pf[2]} {}
  operator FLOAT*() { return &x; }
  operator CONST FLOAT*() const { return &x; }
  D3DXVECTOR3& operator+=(const D3DXVECTOR3& v) { x += v.x; y += v.y; z += v.z; return *this; }
  D3DXVECTOR3& operator-=(const D3DXVECTOR3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  D3DXVECTOR3& operator*=(FLOAT f) { x *= f; y *= f; z *= f; return *this; }
  // Divides once and multiplies three times, so the last bit may differ from a true division per
  // component. With f = 0 the factor is infinite, and components become infinite, or NaN where
  // they were 0.
  D3DXVECTOR3& operator/=(FLOAT f) { return *this *= 1.0f / f; }
  D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
  D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return {x + v.x, y + v.y, z + v.z}; }
  D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return {x - v.x, y - v.y, z - v.z}; }
  D3DXVECTOR3 operator*(FLOAT f) const { return {x * f, y * f, z * f}; }
  D3DXVECTOR3 operator/(FLOAT f) const { return *this * (1.0f / f); }
  // A member operator cannot have a FLOAT on its left, so this friend is what makes 2.0f * v
  // compile.
  friend D3DXVECTOR3 operator*(FLOAT f, const D3DXVECTOR3& v) { return v * f; }
  bool operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const D3DXVECTOR3& v) const { return !(*this == v); }
};

struct D3DXVECTOR4 {
  FLOAT x, y, z, w;
  D3DXVECTOR4() = default;
  D3DXVECTOR4(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw) : x(fx), y(fy), z(fz), w(fw) {}
  explicit D3DXVECTOR4(CONST FLOAT* pf) : x(pf[0]), y(pf[1]), z(pf[2]), w(pf[3]) {}
  operator FLOAT*() { return &x; }
  operator CONST FLOAT*() const { return &x; }
  D3DXVECTOR4 operator+(const D3DXVECTOR4& v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }
  D3DXVECTOR4 operator-(const D3DXVECTOR4& v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
  D3DXVECTOR4 operator*(FLOAT f) const { return {x * f, y * f, z * f, w * f}; }
  bool operator==(const D3DXVECTOR4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
};

// Adds no data to D3DMATRIX. The elements are reachable both as _11 to _44, counted from 1, and as
// m[row][col], counted from 0.
struct D3DXMATRIX : public D3DMATRIX {
  D3DXMATRIX() = default;
  D3DXMATRIX(const D3DMATRIX& m) : D3DMATRIX(m) {}
  D3DXMATRIX(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14, FLOAT f21, FLOAT f22, FLOAT f23, FLOAT f24,
             FLOAT f31, FLOAT f32, FLOAT f33, FLOAT f34, FLOAT f41, FLOAT f42, FLOAT f43, FLOAT f44) {
    _11 = f11; _12 = f12; _13 = f13; _14 = f14;
    _21 = f21; _22 = f22; _23 = f23; _24 = f24;
    _31 = f31; _32 = f32; _33 = f33; _34 = f34;
    _41 = f41; _42 = f42; _43 = f43; _44 = f44;
  }
  explicit D3DXMATRIX(CONST FLOAT* pf) {
    // Fills row by row from sixteen floats: i = 6 goes to m[1][2], which is _23.
    for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = pf[i];
  }
  operator FLOAT*() { return &_11; }
  operator CONST FLOAT*() const { return &_11; }
  // Both indices count from 0 and must stay below 4, as there is no range check. The element (3,
  // 0) is _41, the x translation.
  FLOAT& operator()(UINT row, UINT col) { return m[row][col]; }
  FLOAT operator()(UINT row, UINT col) const { return m[row][col]; }
  D3DXMATRIX operator*(const D3DXMATRIX& b) const;
  // The product is complete in a temporary before it is assigned, so m *= m is correct.
  D3DXMATRIX& operator*=(const D3DXMATRIX& b) { return *this = *this * b; }
  bool operator==(const D3DXMATRIX& b) const;
  bool operator!=(const D3DXMATRIX& b) const { return !(*this == b); }
};

struct D3DXQUATERNION {
  FLOAT x, y, z, w;
  D3DXQUATERNION() = default;
  D3DXQUATERNION(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw) : x(fx), y(fy), z(fz), w(fw) {}
  operator FLOAT*() { return &x; }
  operator CONST FLOAT*() const { return &x; }
  bool operator==(const D3DXQUATERNION& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
};

// The plane a*x + b*y + c*z + d = 0.
struct D3DXPLANE {
  FLOAT a, b, c, d;
  D3DXPLANE() = default;
  D3DXPLANE(FLOAT fa, FLOAT fb, FLOAT fc, FLOAT fd) : a(fa), b(fb), c(fc), d(fd) {}
  operator FLOAT*() { return &a; }
  operator CONST FLOAT*() const { return &a; }
  // Compares coefficients, not geometry: (0, 1, 0, -2) and (0, 2, 0, -4) are the same plane but
  // compare unequal.
  bool operator==(const D3DXPLANE& p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
};

// A colour with float channels; converts to and from an ARGB D3DCOLOR, clamping to 0..1.
struct D3DXCOLOR {
  FLOAT r, g, b, a;
  D3DXCOLOR() = default;
  D3DXCOLOR(FLOAT fr, FLOAT fg, FLOAT fb, FLOAT fa) : r(fr), g(fg), b(fb), a(fa) {}
  // Alpha is in the top byte and blue in the lowest. 0x80FF4000 gives a = 128/255, r = 1, g =
  // 64/255 and b = 0.
  D3DXCOLOR(DWORD argb)
      : r(FLOAT((argb >> 16) & 255) / 255.0f), g(FLOAT((argb >> 8) & 255) / 255.0f),
        b(FLOAT(argb & 255) / 255.0f), a(FLOAT(argb >> 24) / 255.0f) {}
  D3DXCOLOR(const D3DCOLORVALUE& c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
  operator DWORD() const {
    // Clamping comes before the conversion so that a channel cannot exceed 8 bits and spill into
    // its neighbour in the packed value. Adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 =
    // 128, or 0x80.
    auto channel = [](FLOAT v) { return v >= 1.0f ? 0xFFu : v <= 0.0f ? 0u : DWORD(v * 255.0f + 0.5f); };
    return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
  }
  // Unlike the DWORD conversion, this keeps values outside 0..1 unchanged.
  operator D3DCOLORVALUE() const { return D3DCOLORVALUE{r, g, b, a}; }
  bool operator==(const D3DXCOLOR& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
};

// ---- Vectors ----------------------------------------------------------------------------------

inline FLOAT D3DXVec2Length(const D3DXVECTOR2* v) { return sqrtf(v->x * v->x + v->y * v->y); }
inline FLOAT D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b) { return a->x * b->x + a->y * b->y; }

inline FLOAT D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z;
}
// Saves the square root when lengths are only compared: test against the squared limit. (3, 4, 0)
// gives 25 here and 5 from D3DXVec3Length.
inline FLOAT D3DXVec3LengthSq(const D3DXVECTOR3* v) { return D3DXVec3Dot(v, v); }
inline FLOAT D3DXVec3Length(const D3DXVECTOR3* v) { return sqrtf(D3DXVec3Dot(v, v)); }
// The output may be one of the inputs.
inline D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  // All three components are computed before the output is written. Storing them one at a time
  // would spoil the later ones when out is also a or b.
  const D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
  *out = r;
  return out;
}
inline D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  *out = *a + *b;
  return out;
}
inline D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  *out = *a - *b;
  return out;
}
inline D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, FLOAT s) {
  *out = *v * s;
  return out;
}
// s is not clamped, so values outside 0..1 extrapolate beyond a or b. Going from 0 to 8 with s =
// 0.25 gives 2.
inline D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, FLOAT s) {
  *out = *a + (*b - *a) * s;
  return out;
}
// Works per component, so the result may equal neither input: (1, 5, 3) and (2, 4, 3) give (1, 4,
// 3). Together with D3DXVec3Maximize it yields the corners of a box around both points.
inline D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  *out = D3DXVECTOR3(fminf(a->x, b->x), fminf(a->y, b->y), fminf(a->z, b->z));
  return out;
}
inline D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  *out = D3DXVECTOR3(fmaxf(a->x, b->x), fmaxf(a->y, b->y), fmaxf(a->z, b->z));
  return out;
}
inline FLOAT D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}
// w counts too, so the point (0, 0, 0, 1) has length 1.
inline FLOAT D3DXVec4Length(const D3DXVECTOR4* v) { return sqrtf(D3DXVec4Dot(v, v)); }

// A zero vector normalises to zero.
D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV);
D3DXVECTOR4* WINAPI D3DXVec4Normalize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV);
// (x, y, z, 1) times the matrix.
D3DXVECTOR4* WINAPI D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
// (x, y, z, 1) times the matrix, divided by the resulting w.
D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
// (x, y, z, 0) times the matrix.
D3DXVECTOR3* WINAPI D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
// Uses the vector's own w, and leaves the result undivided.
D3DXVECTOR4* WINAPI D3DXVec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM);

// ---- Matrices ---------------------------------------------------------------------------------

D3DXMATRIX* WINAPI D3DXMatrixIdentity(D3DXMATRIX* pOut);
BOOL WINAPI D3DXMatrixIsIdentity(const D3DXMATRIX* pM);
// pOut = pM1 * pM2 (pM1's transform first); the output may alias an input.
D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2);
// Gives the transpose of pM1 * pM2. Vertex shaders usually want this form, because m4x4 takes a
// dot product with each constant register and so needs the matrix columns there.
D3DXMATRIX* WINAPI D3DXMatrixMultiplyTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2);
D3DXMATRIX* WINAPI D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM);
FLOAT WINAPI D3DXMatrixDeterminant(const D3DXMATRIX* pM);
// NULL (and pOut untouched) for a singular matrix.
D3DXMATRIX* WINAPI D3DXMatrixInverse(D3DXMATRIX* pOut, FLOAT* pDeterminant, const D3DXMATRIX* pM);
D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* pOut, FLOAT sx, FLOAT sy, FLOAT sz);
// The offsets go into _41, _42 and _43, the bottom row, because vectors are rows. They therefore
// move points (w = 1) but not directions (w = 0).
D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z);
// Rotations by `Angle` radians, clockwise when looking along the axis towards the origin.
D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* pOut, FLOAT Angle);
// A quarter turn takes +z to +x.
D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT Angle);
// A quarter turn takes +x to +y.
D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* pOut, FLOAT Angle);
D3DXMATRIX* WINAPI D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, FLOAT Angle);
D3DXMATRIX* WINAPI D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ);
// Roll about z, then pitch about x, then yaw about y.
D3DXMATRIX* WINAPI D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, FLOAT Yaw, FLOAT Pitch, FLOAT Roll);
// Builds a view matrix: the eye moves to the origin and the viewing direction becomes +z. The eye
// and target must differ, and pUp must not be parallel to the line between them, or the axes
// cannot be derived.
D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                                      const D3DXVECTOR3* pUp);
// As the LH form, but the camera looks along -z.
D3DXMATRIX* WINAPI D3DXMatrixLookAtRH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                                      const D3DXVECTOR3* pUp);
// fovy is the vertical angle in radians and Aspect is width over height. Depth zn maps to 0 and zf
// to 1, unevenly: with zn = 1 and zf = 100, a view depth of 2 already lands near 0.505. zn must be
// above 0 and differ from zf.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect, FLOAT zn, FLOAT zf);
// w and h are the size of the view volume at the near plane.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
// Depth maps linearly to 0..1 and size does not shrink with distance.
D3DXMATRIX* WINAPI D3DXMatrixOrthoLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                              FLOAT zf);

// ---- Quaternions ------------------------------------------------------------------------------

inline D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
  *out = D3DXQUATERNION(0, 0, 0, 1);
  return out;
}
inline FLOAT D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}
inline FLOAT D3DXQuaternionLength(const D3DXQUATERNION* q) { return sqrtf(D3DXQuaternionDot(q, q)); }
// Equals the inverse rotation only for a unit quaternion.
inline D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
  return out;
}
D3DXQUATERNION* WINAPI D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ);
// The rotation pQ1 followed by pQ2 (the product pQ2 * pQ1).
D3DXQUATERNION* WINAPI D3DXQuaternionMultiply(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                              const D3DXQUATERNION* pQ2);
// Holds the axis times sin(Angle / 2), and cos(Angle / 2) in w: a quarter turn about z is about
// (0, 0, 0.707, 0.707).
D3DXQUATERNION* WINAPI D3DXQuaternionRotationAxis(D3DXQUATERNION* pOut, const D3DXVECTOR3* pV, FLOAT Angle);
D3DXQUATERNION* WINAPI D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM);
// Spherical interpolation from pQ1 (t = 0) to pQ2 (t = 1) along the shorter arc.
D3DXQUATERNION* WINAPI D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                           const D3DXQUATERNION* pQ2, FLOAT t);

// ---- Planes -----------------------------------------------------------------------------------

inline FLOAT D3DXPlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v) {
  return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w;
}
// Treats the point as having w = 1. With a unit normal this is the signed distance, positive on
// the side the normal faces: plane (0, 1, 0, -2) and point (5, 3, 0) give 1.
inline FLOAT D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) {
  return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}
// Leaves d out, since a direction has no position.
inline FLOAT D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DXVECTOR3* v) {
  return p->a * v->x + p->b * v->y + p->c * v->z;
}
// Divides all four coefficients by the length of (a, b, c), so the plane stays the same: (0, 2, 0,
// -4) becomes (0, 1, 0, -2).
D3DXPLANE* WINAPI D3DXPlaneNormalize(D3DXPLANE* pOut, const D3DXPLANE* pP);
D3DXPLANE* WINAPI D3DXPlaneFromPointNormal(D3DXPLANE* pOut, const D3DXVECTOR3* pPoint, const D3DXVECTOR3* pNormal);
// The plane through three points; its normal follows (p2 - p1) x (p3 - p1).
D3DXPLANE* WINAPI D3DXPlaneFromPoints(D3DXPLANE* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2,
                                      const D3DXVECTOR3* pV3);
// The point where the line through pV1 and pV2 meets the plane, or NULL when it is parallel.
D3DXVECTOR3* WINAPI D3DXPlaneIntersectLine(D3DXVECTOR3* pOut, const D3DXPLANE* pP, const D3DXVECTOR3* pV1,
                                           const D3DXVECTOR3* pV2);
