// Small vector type for the media generator's geometry (meshes, paths, placement).
#pragma once
#include <cmath>

// Plain value arithmetic on three floats that start at zero; operands are copied, results are new
// values, and Normalised relies on Length, which relies on Dot.
struct V3 {
  float x = 0, y = 0, z = 0;
};

inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline float Length(V3 a) { return std::sqrt(Dot(a, a)); }
// A zero vector yields +y, avoiding division by zero.
inline V3 Normalised(V3 a) {
  const float l = Length(a);
  return l > 0 ? a * (1.0f / l) : V3{0, 1, 0};
}
