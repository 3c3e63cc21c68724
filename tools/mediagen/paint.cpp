// Anti-aliased painting by coverage: every primitive computes a signed distance per pixel.
#include "paint.h"

#include <algorithm>
#include <cmath>

#include "random.h"

// The ramp eases in and out: with a = 0, b = 10 and x = 2.5, t is 0.25 and the result 0.156.
// Passing a greater than b gives a falling ramp, but the two must differ because their difference
// is the divisor.
float Smoothstep(float a, float b, float x) {
  const float t = Clamp01((x - a) / (b - a));
  return t * t * (3 - 2 * t);
}

// Alpha stays as it is, so shading never alters coverage. A k above 1 brightens, and nothing is
// clamped here.
Rgba Shade(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

void Disc(Image& im, float cx, float cy, float r, Rgba c, float soft) {
  const int x0 = std::max(0, static_cast<int>(cx - r - soft - 1)), x1 = std::min(im.width - 1, static_cast<int>(cx + r + soft + 1));
  const int y0 = std::max(0, static_cast<int>(cy - r - soft - 1)), y1 = std::min(im.height - 1, static_cast<int>(cy + r + soft + 1));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const float d = std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
      // Coverage is one half on the rim and ramps over soft pixels centred there: r = 5, soft = 2
      // and d = 5.5 give 0.25. The floor of 0.01 keeps a softness of zero from dividing by zero
      // and yields a hard edge.
      const float cover = Clamp01((r - d) / std::max(soft, 0.01f) + 0.5f);
      if (cover > 0) im.Over(x, y, c, cover);
    }
  }
}

void Stroke(Image& im, float x0, float y0, float x1, float y1, float w0, float w1, Rgba c) {
  const float wmax = std::max(w0, w1) * 0.5f + 1.5f;
  const int bx0 = std::max(0, static_cast<int>(std::min(x0, x1) - wmax)), bx1 = std::min(im.width - 1, static_cast<int>(std::max(x0, x1) + wmax));
  const int by0 = std::max(0, static_cast<int>(std::min(y0, y1) - wmax)), by1 = std::min(im.height - 1, static_cast<int>(std::max(y0, y1) + wmax));
  // The lower bound on the squared length lets a stroke with equal end points work: t stays 0 and
  // a round dot of width w0 is drawn.
  const float dx = x1 - x0, dy = y1 - y0, len2 = std::max(dx * dx + dy * dy, 1e-6f);
  for (int y = by0; y <= by1; ++y) {
    for (int x = bx0; x <= bx1; ++x) {
      const float px = static_cast<float>(x) + 0.5f - x0, py = static_cast<float>(y) + 0.5f - y0;
      // The clamped projection gives the nearest point on the segment, so the ends come out round.
      // The same t blends the width: from 4 to 2, the middle has a half-width of 1.5.
      const float t = Clamp01((px * dx + py * dy) / len2);
      const float d = std::hypot(px - t * dx, py - t * dy);
      const float half = (w0 + (w1 - w0) * t) * 0.5f;
      const float cover = Clamp01(half - d + 0.5f);
      if (cover > 0) im.Over(x, y, c, cover);
    }
  }
}

void Clump(Image& im, float cx, float cy, float r, Rgba base, float light, uint32_t seed) {
  // The noise can push the edge out to at most 1.28 r, so a box of 1.3 r plus two pixels cuts
  // nothing off.
  const int x0 = std::max(0, static_cast<int>(cx - r * 1.3f - 2)), x1 = std::min(im.width - 1, static_cast<int>(cx + r * 1.3f + 2));
  const int y0 = std::max(0, static_cast<int>(cy - r * 1.3f - 2)), y1 = std::min(im.height - 1, static_cast<int>(cy + r * 1.3f + 2));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const float px = (static_cast<float>(x) + 0.5f - cx) / r, py = (static_cast<float>(y) + 0.5f - cy) / r;
      // Noise is sampled at image coordinates, not relative to the centre, so clumps with the same
      // seed get different edges in different places.
      const float ragged = 0.28f * Noise2(static_cast<float>(x) * 0.35f, static_cast<float>(y) * 0.35f, 0, seed);
      const float d = std::sqrt(px * px + py * py) + ragged;
      if (d >= 1.0f) continue;
      // Sphere normal, lit from the upper right and the front.
      const float nz = std::sqrt(std::max(0.0f, 1.0f - std::min(1.0f, px * px + py * py)));
      // Rows grow downwards, hence the minus on py to light the upper side.
      const float lambert = std::max(0.0f, 0.55f * px - 0.6f * py + 0.58f * nz);
      const float speck = 0.12f * Noise2(static_cast<float>(x) * 1.3f, static_cast<float>(y) * 1.3f, 0, seed + 7);
      const float k = (0.45f + light * lambert + speck) * (0.8f + 0.2f * nz);
      // The distance is in radii, so r turns it back into pixels: r = 10 and d = 0.95 give a cover
      // of 0.4.
      im.Over(x, y, Shade(base, k), Clamp01((1.0f - d) * r * 0.8f));
    }
  }
}
