// Sky painting. Each face's texels are mapped back to world directions through the corner
// table of the program's box (positions with their texture coordinates), so the picture of
// direction d lands where the box shows direction d.
#include "sky_box.h"

#include <cmath>

#include "paint.h"
#include "random.h"

const V3 kSunDirection = Normalised(V3{0.618f, 0.485f, 0.618f});

namespace {

constexpr float kS = 1000.0f, kH = 750.0f, kE = 0.0025f;

struct Corner {
  V3 p;
  float u, v;
};

// Four corners of each face as the box's vertex table gives them.
const Corner kFaces[6][4] = {
    {{{-kS, -kH, kS}, 1 - kE, 1 - kE}, {{-kS, kH, kS}, 1 - kE, kE}, {{kS, kH, kS}, kE, kE}, {{kS, -kH, kS}, kE, 1 - kE}},
    {{{-kS, kH, -kS}, kE, kE}, {{-kS, -kH, -kS}, kE, 1 - kE}, {{kS, kH, -kS}, 1 - kE, kE}, {{kS, -kH, -kS}, 1 - kE, 1 - kE}},
    {{{-kS, -kH, -kS}, 1 - kE, 1 - kE}, {{-kS, kH, -kS}, 1 - kE, kE}, {{-kS, kH, kS}, kE, kE}, {{-kS, -kH, kS}, kE, 1 - kE}},
    {{{kS, kH, -kS}, kE, kE}, {{kS, -kH, -kS}, kE, 1 - kE}, {{kS, kH, kS}, 1 - kE, kE}, {{kS, -kH, kS}, 1 - kE, 1 - kE}},
    {{{-kS, kH, -kS}, kE, kE}, {{kS, kH, -kS}, kE, 1 - kE}, {{kS, kH, kS}, 1 - kE, 1 - kE}, {{-kS, kH, kS}, 1 - kE, kE}},
    {{{kS, -kH, -kS}, 1 - kE, 1 - kE}, {{-kS, -kH, -kS}, kE, 1 - kE}, {{kS, -kH, kS}, 1 - kE, kE}, {{-kS, -kH, kS}, kE, kE}},
};

const Corner& CornerAt(int face, float u, float v) {
  for (const Corner& c : kFaces[face]) {
    if (std::fabs(c.u - u) < 1e-4f && std::fabs(c.v - v) < 1e-4f) return c;
  }
  return kFaces[face][0];
}

// Height of a hill ridge above the horizon (radians) at azimuth a, periodic in a.
float Ridge(float a, float base, float amp, uint32_t seed) {
  const float x = std::cos(a) * 3.0f, y = std::sin(a) * 3.0f;
  return base + amp * (0.5f + 0.5f * Fbm2(x + 10, y + 10, 0, 5, 0.5f, seed));
}

}  // namespace

Rgba SkyColour(V3 d) {
  d = Normalised(d);
  const float elev = std::asin(std::fmax(-1.0f, std::fmin(1.0f, d.y)));
  const float az = std::atan2(d.z, d.x);
  const float sunDot = Dot(d, kSunDirection);
  // Sky: deep blue overhead to a pale, warm-tinted haze at the horizon.
  const float up = Clamp01(elev / 1.2f);
  Rgba sky = Mix(Rgba{0.74f, 0.82f, 0.90f, 1}, Rgba{0.24f, 0.45f, 0.78f, 1}, std::pow(up, 0.55f));
  const float glow = std::pow(std::fmax(0.0f, sunDot), 6.0f);
  sky = Mix(sky, Rgba{1.0f, 0.93f, 0.78f, 1}, 0.45f * glow);
  // Clouds on a flat layer: stretched cumulus, lit on the sun side, thinning at the horizon.
  if (d.y > 0.0f) {
    const float t = 1.0f / (d.y + 0.08f);
    const float px = d.x * t * 1.4f, pz = d.z * t * 1.4f;
    const float n = Fbm2(px * 0.9f + 3.0f, pz * 1.6f - 7.0f, 0, 6, 0.52f, 501);
    const float cover = Smoothstep(-0.12f, 0.38f, n) * Smoothstep(0.02f, 0.25f, d.y);
    const float lit = 0.78f + 0.22f * std::fmax(0.0f, sunDot) + 0.12f * Fbm2(px * 3.0f, pz * 3.0f, 0, 3, 0.5f, 502);
    const Rgba cloud = Mix(Rgba{0.62f, 0.66f, 0.72f, 1}, Rgba{lit, lit * 0.98f, lit * 0.95f, 1}, Smoothstep(0.15f, 0.6f, n));
    sky = Mix(sky, cloud, cover * 0.92f);
  }
  // Far hills (blue with haze) and near forested hills in front of them.
  const float far = Ridge(az, 0.03f, 0.10f, 601);
  const float nearRidge = Ridge(az + 1.7f, 0.0f, 0.08f, 602);
  Rgba c = sky;
  if (elev < far) {
    const float shade = 0.9f + 0.12f * Fbm3(d.x * 14, d.y * 30, d.z * 14, 4, 0.5f, 603);
    c = Mix(Rgba{0.40f, 0.52f, 0.52f, 1}, Rgba{0.56f, 0.66f, 0.72f, 1}, Clamp01((elev - far + 0.05f) / 0.05f));
    c = Shade(c, shade);
    c = Mix(c, sky, 0.25f * Smoothstep(far - 0.004f, far, elev));
  }
  if (elev < nearRidge) {
    // Near hills above the horizon; below it, the land beyond the valley as a plane of woods
    // and fields seen in perspective, so its pattern shrinks and hazes towards the horizon.
    Rgba land;
    float haze;
    if (d.y < -0.004f) {
      const float t = 1.0f / -d.y;
      const float gx = d.x * t * 1.2f, gz = d.z * t * 1.2f;
      const float woods = Fbm2(gx, gz, 0, 5, 0.55f, 605);
      const float fields = Fbm2(gx * 3.0f + 40, gz * 3.0f, 0, 3, 0.5f, 606);
      land = Mix(Rgba{0.36f, 0.46f, 0.22f, 1}, Rgba{0.14f, 0.26f, 0.12f, 1}, Smoothstep(-0.15f, 0.2f, woods));
      land = Shade(land, 0.9f + 0.2f * fields);
      haze = 1.0f - std::exp(-t * 0.05f);
    } else {
      const float tex = Fbm3(d.x * 20, d.y * 40, d.z * 20, 4, 0.55f, 604);
      land = Shade(Rgba{0.26f, 0.38f, 0.22f, 1}, 0.9f + 0.2f * tex);
      haze = 0.55f;
    }
    // The near ridge's own slopes: a little darker just under its crest.
    land = Shade(land, 1.0f - 0.15f * Smoothstep(0.03f, 0.0f, nearRidge - elev));
    c = Mix(land, Rgba{0.55f, 0.63f, 0.62f, 1}, Clamp01(haze) * 0.6f);
  }
  c.a = 1;
  return c;
}

void MakeSkyFace(int face, int size, Image& out) {
  out = Image(size, size, {0, 0, 0, 1});
  const Corner& a = CornerAt(face, kE, kE);
  const Corner& b = CornerAt(face, 1 - kE, kE);
  const Corner& c = CornerAt(face, kE, 1 - kE);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
      const float su = (u - kE) / (1 - 2 * kE), sv = (v - kE) / (1 - 2 * kE);
      const V3 p = a.p + (b.p - a.p) * su + (c.p - a.p) * sv;
      out.At(x, y) = SkyColour(p);
    }
  }
}
