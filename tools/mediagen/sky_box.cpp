// Sky painting. Each face's texels are mapped back to world directions through the corner
// table of the program's box (positions with their texture coordinates), so the picture of
// direction d lands where the box shows direction d.
#include "sky_box.h"

#include <cmath>
#include <iterator>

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

// One range of hills: its crest's base and swing (radians above the horizon), the share of
// haze over it, the density of its tree crowns and its noise seed. Farthest first.
struct HillRange {
  float base, swing, haze, detail, treeLine;
  uint32_t seed;
};
const HillRange kRanges[] = {
    {0.035f, 0.10f, 0.78f, 30, 0.000f, 601},  {0.010f, 0.07f, 0.62f, 45, 0.002f, 611},
    {-0.030f, 0.06f, 0.45f, 70, 0.004f, 621}, {-0.080f, 0.06f, 0.30f, 110, 0.006f, 631},
    {-0.150f, 0.07f, 0.18f, 160, 0.008f, 641}, {-0.240f, 0.08f, 0.10f, 220, 0.010f, 651},
    {-0.360f, 0.09f, 0.05f, 300, 0.012f, 661}, {-0.520f, 0.10f, 0.0f, 400, 0.014f, 671},
};

float RangeCrest(const HillRange& r, float az) {
  const float trees = r.treeLine * (0.5f + 0.5f * Noise2(std::cos(az) * 260, std::sin(az) * 260, 0, r.seed + 1));
  return Ridge(az + static_cast<float>(r.seed % 7), r.base, r.swing, r.seed) + trees;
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
  // The land around the valley: ranges of forested hills one behind the other, each hazier
  // and bluer with distance, with a ragged tree line on the nearer crests. From a high camera
  // the lower part of the picture is ridge after ridge rather than one flat plane.
  // Only the nearest range whose crest rises above this direction is seen.
  Rgba c = sky;
  for (int k = static_cast<int>(std::size(kRanges)) - 1; k >= 0; --k) {
    const HillRange& range = kRanges[k];
    if (elev >= range.base + range.swing + range.treeLine) continue;  // above any crest of it
    const float crest = RangeCrest(range, az);
    if (elev >= crest) continue;
    const float below = crest - elev;
    // Crowns and clearings from noise over the direction itself: no seam and no streaks.
    const float crowns = Fbm3(d.x * range.detail, d.y * range.detail * 2.5f, d.z * range.detail, 4, 0.55f, range.seed + 3);
    const float clearing = Smoothstep(0.15f, 0.45f, Fbm3(d.x * 9, d.y * 24, d.z * 9, 3, 0.5f, range.seed + 4)) *
                           Smoothstep(0.01f, 0.05f, below);
    Rgba land = Mix(Rgba{0.15f, 0.27f, 0.11f, 1}, Rgba{0.26f, 0.38f, 0.15f, 1}, 0.5f + 0.6f * crowns);
    land = Mix(land, Rgba{0.36f, 0.46f, 0.20f, 1}, clearing * 0.5f);
    // Sunlit crests, shaded folds further down.
    land = Shade(land, 1.05f - 0.25f * Smoothstep(0.0f, 0.12f, below));
    const Rgba haze = Mix(Rgba{0.58f, 0.67f, 0.73f, 1}, sky, 0.3f);
    c = Mix(land, haze, range.haze);
    break;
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
