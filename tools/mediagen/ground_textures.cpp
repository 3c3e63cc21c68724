// Ground pictures. Each is built from period-wrapped noise so it tiles without a seam; the
// colours sit close in brightness so the splatting blends read as one ground.
#include "ground_textures.h"

#include <cmath>
#include <functional>
#include <vector>

#include "paint.h"
#include "random.h"

namespace {

using Shader = std::function<Rgba(float, float)>;  // u, v in [0, 1)

// Paints square, opaque ground pictures by running a function of u and v at every pixel centre.
// Pick maps the file name to that function, which layers noise, hashed cells and colour mixes, and
// MakeGroundTexture samples it. Noise calls take coordinates scaled by the same numbers they pass
// as periods; change the two together or the edges stop meeting. Seeds are fixed constants, and
// different seeds keep the layers from following each other.
Rgba Lerp3(Rgba a, Rgba b, float t) { return Mix(a, b, Clamp01(t)); }

// Unsigned arithmetic wraps, so large products are well defined. Callers wrap the cell numbers
// first, so that cells on opposite edges agree, and take separate bit ranges for separate
// features.
uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  return h ^ (h >> 15);
}

// Grass: patches of tone at two scales plus fine blade streaks.
Rgba Grass(float u, float v, Rgba dark, Rgba light, uint32_t seed) {
  const float big = Fbm2(u * 4, v * 4, 4, 4, 0.55f, seed);
  const float fine = Fbm2(u * 64, v * 16, 64, 16, 2, 0.5f, seed + 3);  // blades run one way
  // Denser along v than u, the reverse of the blades, and weighted less so that the blade
  // direction still dominates.
  const float cross = Fbm2(u * 20, v * 80, 20, 80, 2, 0.5f, seed + 5);
  // Lerp3 clamps the sum: big 0.5, fine 0.2 and cross 0 give 0.85, while anything above 1 stays at
  // the light tone.
  Rgba c = Lerp3(dark, light, 0.5f + 0.6f * big + 0.25f * fine + 0.15f * cross);
  const float straw = Smoothstep(0.45f, 0.75f, Fbm2(u * 32, v * 32, 32, 2, 0.5f, seed + 9));
  return Mix(c, Rgba{0.55f, 0.52f, 0.28f, 1}, straw * 0.35f);
}

// Scattered stones: only some cells hold one, and the share that does follows a slow noise,
// so the ground shows patches of stones and bare ground rather than a grid of pebbles. Outlines
// are broken by noise and the stones sit close to the ground's tone: no pale round blobs.
Rgba Stones(float u, float v, int period, uint32_t seed, Rgba mortar, Rgba stone, float spread) {
  float f1, f2;
  uint32_t id;
  const float p = static_cast<float>(period);
  Cells(u * p, v * p, period, seed, f1, f2, &id);
  const float patch = 0.5f + 0.5f * Fbm2(u * 5, v * 5, 5, 3, 0.5f, seed + 7);
  const float grain = Noise2(u * p * 4, v * p * 4, period * 4, seed + 5);
  const Rgba ground = Shade(mortar, 0.92f + 0.1f * grain);
  // At patch 0.5 the limit is 0.5, so remainders 0 to 50 of 101 hold a stone, about half the
  // cells.
  if (static_cast<float>(id % 101) / 101.0f > 0.15f + 0.7f * patch) return ground;
  // Radii run from 0.16 to about 0.46 of a cell.
  const float radius = 0.16f + 0.3f * static_cast<float>((id >> 3) % 100) / 100.0f;
  const float edge = f1 + 0.09f * Noise2(u * p * 3, v * p * 3, period * 3, seed + 11);
  // The first factor has its limits reversed, so it falls with distance: at radius 0.3 it is full
  // up to 0.2 and gone at 0.3. The second reaches zero midway between two cell points, which keeps
  // a gap between neighbouring stones.
  const float inside = Smoothstep(radius, radius - 0.1f, edge) * Smoothstep(0.0f, 0.1f, f2 - f1);
  const float tone = static_cast<float>(id % 1000) / 1000.0f;
  // A spread of 0.4 varies brightness from 0.8 to about 1.2, before 40 percent of the mortar is
  // mixed back in.
  Rgba st = Mix(mortar, Shade(stone, 1.0f - spread * 0.5f + spread * tone), 0.6f);
  // Brightest at the middle and darker towards the rim, which makes the stone look domed.
  st = Shade(st, 0.8f + 0.18f * Clamp01(1.0f - edge / radius) + 0.06f * grain);
  return Mix(ground, st, inside);
}

Rgba Rock(float u, float v, uint32_t seed, Rgba base) {
  const float n = Fbm2(u * 6, v * 6, 6, 6, 0.55f, seed);
  // The absolute value is near zero along the lines where the noise changes sign, and those thin
  // lines become the darker cracks.
  const float cracks = std::fabs(Fbm2(u * 10, v * 10, 10, 3, 0.5f, seed + 1));
  Rgba c = Shade(base, 0.85f + 0.45f * n);
  return Shade(c, 0.9f + 0.1f * Smoothstep(0.0f, 0.3f, cracks));
}

// Layered rock for the escarpment. On the cliff the ground's v runs up the face and is pulled
// out two to three times, so the picture is painted squashed along v: strata of varied height
// (each with a lit upper lip and a shadowed foot), broken into blocks by joints, with fine
// grain. Stretched, the blocks read as ledges and the grain as rock, not as streaks.
Rgba CliffRock(float u, float v) {
  constexpr int kBands = 16;
  // Strata of random thickness: the edges of the bands over one repeat of v.
  static const std::vector<float> edges = [] {
    // Runs once, on the first call, so every pixel sees the same strata.
    std::vector<float> e(kBands + 1, 0.0f);
    Rng rng(64);
    for (int i = 1; i <= kBands; ++i) e[static_cast<size_t>(i)] = e[static_cast<size_t>(i) - 1] + rng.Range(0.4f, 1.6f);
    // The last entry is the divisor and is itself divided last, so it stays intact for the others
    // and ends as 1. The running sums become edges from 0 to 1.
    for (float& x : e) x /= e.back();
    return e;
  }();
  const float vw = v + 0.03f * Fbm2(u * 5, v * 5, 5, 3, 0.5f, 61);
  // The warp can push v past either end; 1.01 becomes 0.01 and falls in the lowest band, so strata
  // carry on across the seam.
  const float vv = vw - std::floor(vw);
  // The search stops at the last band, which keeps the band + 1 lookup below within edges.
  int band = 0;
  while (band + 1 < kBands && edges[static_cast<size_t>(band) + 1] <= vv) ++band;
  const float lo = edges[static_cast<size_t>(band)], hi = edges[static_cast<size_t>(band) + 1];
  const float inBand = (vv - lo) / (hi - lo);  // 0 at the band's foot, 1 at its lip
  const uint32_t bh = Hash(band, 0, 64);
  // Between 2 and 5 blocks. It must be a whole number for the row to close over one repeat of u.
  const int blocks = 2 + static_cast<int>(bh % 4);
  // The hashed offset shifts each band's joints so that they do not line up with those above and
  // below.
  const float bu = u * static_cast<float>(blocks) + static_cast<float>(bh >> 8 & 255) / 255.0f +
                   0.3f * Fbm2(u * 6, v * 12, 6, 12, 3, 0.5f, 65);
  const int block = static_cast<int>(std::floor(bu));
  // The offset and the noise can take block below zero or past the end. With 3 blocks, -1 becomes
  // 2 and 3 becomes 0, so a block cut by the picture's edge keeps the same hash on both sides.
  const uint32_t kh = Hash(((block % blocks) + blocks) % blocks, band, 66);
  const float inBlock = bu - static_cast<float>(block);
  const float tone = 0.86f + 0.22f * static_cast<float>(kh % 1000) / 1000.0f;
  const Rgba bases[3] = {{0.50f, 0.47f, 0.43f, 1}, {0.55f, 0.51f, 0.45f, 1}, {0.45f, 0.43f, 0.41f, 1}};
  Rgba c = Shade(bases[(kh >> 10) % 3], tone * (0.9f + 0.2f * Fbm2(u * 3, v * 3, 3, 3, 0.5f, 69)));
  const float grain = Fbm2(u * 32, v * 64, 32, 64, 4, 0.55f, 67);
  c = Shade(c, 0.84f + 0.3f * grain);
  c = Shade(c, 0.8f + 0.26f * Smoothstep(0.0f, 0.85f, inBand));  // shadowed foot, lit lip
  // Rising and falling steps multiplied: a thin line that peaks at 0.97 and is gone at 0.88 and at
  // the band's top.
  const float lip = Smoothstep(0.88f, 0.97f, inBand) * Smoothstep(1.0f, 0.97f, inBand);
  c = Mix(c, Rgba{0.68f, 0.65f, 0.58f, 1}, lip * 0.35f);
  const float jointWidth = 0.03f + 0.04f * static_cast<float>(kh >> 20 & 255) / 255.0f;
  // The comparison counts as 0 or 1, so only blocks whose hash divides by 3 show joints. The
  // distance is taken to the nearer side of the block.
  const float joint = Smoothstep(jointWidth, 0.0f, std::min(inBlock, 1.0f - inBlock)) * (kh % 3 == 0);
  const float seam = Smoothstep(0.08f, 0.0f, inBand) * (0.6f + 0.4f * static_cast<float>(bh >> 16 & 255) / 255.0f);
  // Taking the larger value keeps a joint that meets a seam from darkening twice; the loss stops
  // at 32 percent.
  c = Shade(c, 1.0f - 0.32f * std::max(joint, seam));
  const float stain = Smoothstep(0.25f, 0.6f, Fbm2(u * 6, v * 3, 6, 3, 3, 0.5f, 63));
  c = Mix(c, Rgba{0.30f, 0.29f, 0.26f, 1}, stain * 0.35f);
  const float lichen = Smoothstep(0.55f, 0.75f, Fbm2(u * 10, v * 20, 10, 20, 3, 0.5f, 68));
  return Mix(c, Rgba{0.40f, 0.44f, 0.26f, 1}, lichen * 0.4f);
}

// Returns an empty function for an unknown name. Lambdas that use the two grass colours capture
// them by value, because these locals are gone when the shader runs.
Shader Pick(const std::string& name) {
  const Rgba grassDark{0.20f, 0.33f, 0.10f, 1}, grassLight{0.42f, 0.55f, 0.20f, 1};
  if (name == "grass_green.jpg") return [=](float u, float v) { return Grass(u, v, grassDark, grassLight, 11); };
  if (name == "grass_lush.jpg")
    return [](float u, float v) { return Grass(u, v, {0.13f, 0.29f, 0.07f, 1}, {0.32f, 0.50f, 0.14f, 1}, 12); };
  if (name == "grass_dry.jpg")
    return [](float u, float v) { return Grass(u, v, {0.36f, 0.38f, 0.16f, 1}, {0.60f, 0.56f, 0.30f, 1}, 13); };
  if (name == "meadow_flowers.jpg") {
    return [=](float u, float v) {
      Rgba c = Grass(u, v, grassDark, grassLight, 14);
      const int cells = 48;
      const float x = u * cells, y = v * cells;
      const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
      const uint32_t h = Hash(cx % cells, cy % cells, 99);
      // Two of every five hash values give a flower.
      if (h % 5 < 2) {
        // The centre lies 0.3 to 0.7 into the cell and the flower reaches 0.2 at most, so it never
        // crosses the cell's border and neighbours need no check.
        const float fx = x - static_cast<float>(cx) - (0.3f + 0.4f * static_cast<float>((h >> 8) & 255) / 255.0f);
        const float fy = y - static_cast<float>(cy) - (0.3f + 0.4f * static_cast<float>((h >> 16) & 255) / 255.0f);
        const float d = std::sqrt(fx * fx + fy * fy);
        const Rgba petals[4] = {{0.95f, 0.93f, 0.85f, 1}, {0.95f, 0.82f, 0.20f, 1}, {0.62f, 0.42f, 0.80f, 1}, {0.90f, 0.35f, 0.30f, 1}};
        c = Mix(c, petals[(h >> 24) % 4], Smoothstep(0.2f, 0.1f, d));
      }
      return c;
    };
  }
  if (name == "dirt.jpg") {
    return [](float u, float v) {
      const float n = Fbm2(u * 8, v * 8, 8, 5, 0.55f, 21);
      Rgba c = Lerp3({0.30f, 0.22f, 0.14f, 1}, {0.50f, 0.40f, 0.27f, 1}, 0.5f + 0.8f * n);
      // The dirt colour goes in as mortar, so the bare parts between stones match the soil around
      // them.
      Rgba s = Stones(u, v, 40, 22, c, {0.52f, 0.48f, 0.42f, 1}, 0.4f);
      return Mix(c, s, Smoothstep(0.25f, 0.45f, Fbm2(u * 12, v * 12, 12, 2, 0.5f, 23)));
    };
  }
  if (name == "forest_floor.jpg") {
    return [](float u, float v) {
      const float n = Fbm2(u * 8, v * 8, 8, 5, 0.55f, 31);
      Rgba c = Lerp3({0.16f, 0.14f, 0.07f, 1}, {0.34f, 0.28f, 0.14f, 1}, 0.5f + 0.8f * n);
      float f1, f2;
      uint32_t id;
      Cells(u * 40, v * 40, 40, 32, f1, f2, &id);
      const Rgba leaf = (id % 3 == 0) ? Rgba{0.45f, 0.28f, 0.10f, 1} : Rgba{0.30f, 0.22f, 0.10f, 1};
      // Each spot is strongest within 0.2 of its cell point and gone at 0.35, so the litter lies
      // as separate leaves with soil between.
      c = Mix(c, leaf, Smoothstep(0.35f, 0.2f, f1) * 0.7f);
      const float moss = Smoothstep(0.1f, 0.5f, Fbm2(u * 5, v * 5, 5, 3, 0.5f, 33));
      return Mix(c, Rgba{0.22f, 0.34f, 0.10f, 1}, moss * 0.6f);
    };
  }
  if (name == "grass_rocky.jpg") {
    return [=](float u, float v) {
      Rgba g = Grass(u, v, grassDark, grassLight, 41);
      Rgba r = Rock(u, v, 42, {0.50f, 0.48f, 0.44f, 1});
      // Below 0.2 there is only grass, above 0.35 only rock; the narrow range keeps the outcrops
      // distinct.
      return Mix(g, r, Smoothstep(0.2f, 0.35f, Fbm2(u * 6, v * 6, 6, 4, 0.55f, 43)));
    };
  }
  if (name == "moss_rock.jpg") {
    return [](float u, float v) {
      Rgba r = Rock(u, v, 51, {0.46f, 0.45f, 0.40f, 1});
      const float moss = Smoothstep(-0.1f, 0.25f, Fbm2(u * 7, v * 7, 7, 5, 0.55f, 52));
      return Mix(r, Shade(Rgba{0.26f, 0.38f, 0.12f, 1}, 0.8f + 0.4f * Fbm2(u * 40, v * 40, 40, 2, 0.5f, 53)), moss * 0.8f);
    };
  }
  if (name == "cliff.jpg") return CliffRock;
  if (name == "sand.jpg") {
    return [](float u, float v) {
      const float n = Fbm2(u * 6, v * 6, 6, 4, 0.5f, 71);
      const float grain = Noise2(u * 256, v * 256, 256, 72);
      // Wind ripples bent and faded by noise, so no even stripes repeat across the banks.
      const float bend = Fbm2(u * 3, v * 3, 3, 3, 0.5f, 73);
      // 14 full waves fit across u, so the ripple meets itself at the edge; a fractional count
      // would leave a seam. The noise only shifts the phase.
      const float ripple = std::sin((u + 0.25f * bend + 0.05f * n) * 6.2831853f * 14.0f);
      const float fade = Smoothstep(0.0f, 0.5f, Fbm2(u * 4, v * 4, 4, 2, 0.5f, 74));
      return Shade(Rgba{0.66f, 0.58f, 0.42f, 1}, 0.9f + 0.12f * n + 0.06f * grain + 0.03f * ripple * fade);
    };
  }
  if (name == "pebbles.jpg") {
    return [](float u, float v) {
      Rgba mortar = Shade(Rgba{0.40f, 0.34f, 0.26f, 1}, 0.9f + 0.2f * Fbm2(u * 16, v * 16, 16, 2, 0.5f, 81));
      return Stones(u, v, 48, 82, mortar, {0.58f, 0.54f, 0.48f, 1}, 0.4f);
    };
  }
  if (name == "riverbed.jpg") {
    return [](float u, float v) {
      const float n = Fbm2(u * 6, v * 6, 6, 5, 0.55f, 91);
      Rgba silt = Lerp3({0.20f, 0.20f, 0.13f, 1}, {0.33f, 0.31f, 0.22f, 1}, 0.5f + 0.7f * n);
      // With 28 cells across against 72 for gravel, the stones come out about two and a half times
      // as large.
      Rgba s = Stones(u, v, 28, 92, silt, {0.36f, 0.35f, 0.27f, 1}, 0.3f);
      const float algae = Smoothstep(0.0f, 0.4f, Fbm2(u * 5, v * 5, 5, 3, 0.5f, 93));
      return Mix(s, Rgba{0.20f, 0.28f, 0.10f, 1}, algae * 0.45f);
    };
  }
  if (name == "gravel.jpg") {
    return [](float u, float v) {
      Rgba mortar{0.36f, 0.34f, 0.30f, 1};
      return Stones(u, v, 72, 101, mortar, {0.54f, 0.52f, 0.48f, 1}, 0.35f);
    };
  }
  if (name == "mud.jpg") {
    return [](float u, float v) {
      const float n = Fbm2(u * 6, v * 6, 6, 5, 0.55f, 111);
      Rgba c = Lerp3({0.20f, 0.15f, 0.09f, 1}, {0.36f, 0.28f, 0.18f, 1}, 0.5f + 0.8f * n);
      const float wet = Smoothstep(0.2f, 0.4f, Fbm2(u * 10, v * 10, 10, 2, 0.5f, 112));
      return Mix(c, Rgba{0.14f, 0.12f, 0.08f, 1}, wet * 0.5f);
    };
  }
  return nullptr;
}

}  // namespace

// Finds the distances from a point to the nearest and second nearest cell points, one jittered
// point per cell, by searching the surrounding 3 x 3 cells. Distances are in cell units, and
// period must be positive.
void Cells(float x, float y, int period, uint32_t seed, float& f1, float& f2, uint32_t* cellId) {
  const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
  f1 = f2 = 9.0f;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int gx = cx + dx, gy = cy + dy;
      // Only the hash uses the wrapped cell. With period 40, cell -1 borrows the jitter of cell
      // 39, but its point stays at -1 so that distances across the seam are right.
      const int wx = ((gx % period) + period) % period, wy = ((gy % period) + period) % period;
      const uint32_t h = Hash(wx, wy, seed);
      // Ten bits place x, the next ten y, and the top twelve form the id, so an id does not reveal
      // the position. Points stay 0.15 away from the cell's sides.
      const float px = static_cast<float>(gx) + 0.15f + 0.7f * static_cast<float>(h & 1023) / 1023.0f;
      const float py = static_cast<float>(gy) + 0.15f + 0.7f * static_cast<float>((h >> 10) & 1023) / 1023.0f;
      const float d = std::hypot(px - x, py - y);
      if (d < f1) {
        // The old nearest moves down to second before it is overwritten. The id changes only here,
        // so it belongs to the nearest point.
        f2 = f1;
        f1 = d;
        if (cellId) *cellId = h >> 20;
      } else if (d < f2) {
        f2 = d;
      }
    }
  }
}

bool MakeGroundTexture(const std::string& name, int size, Image& out) {
  const Shader shade = Pick(name);
  // An unknown name leaves out untouched.
  if (!shade) return false;
  out = Image(size, size, {0, 0, 0, 1});
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Sampling at centres keeps u and v inside 0 to 1. At size 256 the last sample is 255.5/256
      // and the next tile's first is one pixel on, so the spacing holds across the edge.
      Rgba c = shade((static_cast<float>(x) + 0.5f) / static_cast<float>(size), (static_cast<float>(y) + 0.5f) / static_cast<float>(size));
      c.a = 1;
      out.At(x, y) = c;
    }
  }
  return true;
}
