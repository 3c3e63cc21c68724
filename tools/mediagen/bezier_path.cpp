// Catmull-Rom to Bézier conversion and segment evaluation.
#include "bezier_path.h"

std::vector<V3> CatmullRomToBezier(const std::vector<V3>& w, bool closed) {
  std::vector<V3> out;
  const int n = static_cast<int>(w.size());
  // One point spans no segment, so the chain is empty.
  if (n < 2) return out;
  const int segments = closed ? n : n - 1;
  auto at = [&](int i) {
    // The second modulo brings negative indices back into range: with n = 4, i = -1 gives 3.
    if (closed) return w[static_cast<size_t>(((i % n) + n) % n)];
    if (i < 0) return w[0] * 2.0f - w[1];  // mirrored ends keep the end tangents natural
    if (i >= n) return w[static_cast<size_t>(n - 1)] * 2.0f - w[static_cast<size_t>(n - 2)];
    return w[static_cast<size_t>(i)];
  };
  for (int s = 0; s < segments; ++s) {
    const V3 p0 = at(s - 1), p1 = at(s), p2 = at(s + 1), p3 = at(s + 2);
    // Neighbouring segments share an end point, so only the first one adds its start.
    if (s == 0) out.push_back(p1);
    // The spline's tangent at p1 is (p2 - p0) / 2 and a Bézier handle is a third of the tangent,
    // hence 1/6.
    out.push_back(p1 + (p2 - p0) * (1.0f / 6.0f));
    out.push_back(p2 - (p3 - p1) * (1.0f / 6.0f));
    out.push_back(p2);
  }
  return out;
}

V3 EvalSegment(const V3* c, float t) {
  const float u = 1.0f - t;
  return c[0] * (t * t * t) + c[1] * (3 * t * t * u) + c[2] * (3 * t * u * u) + c[3] * (u * u * u);
}
