// Tree painter: recursive branches drawn as tapered strokes, leaf clumps at the twigs shaded
// as lit spheres, conifers as stacked drooping tiers. Alpha is opaque on the tree and clear
// elsewhere, so the alpha test cuts a clean silhouette.
#include "tree_pictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "paint.h"
#include "random.h"
#include "scatter.h"

namespace {

struct Leafy {
  Rgba leaf;
  Rgba bark;
  float clumpSize;   // relative to the picture
  float leafiness;   // clumps per twig
};

struct Tip {
  float x, y, r;
};

struct Limb {
  float x0, y0, x1, y1, w0, w1;
};

// Grows a branch and its children as a list of strokes; the twigs end in tips for leaves.
void Branch(Rng& rng, float x, float y, float angle, float len, float width, int depth, std::vector<Limb>& limbs,
            std::vector<Tip>& tips) {
  const float x1 = x + std::cos(angle) * len, y1 = y - std::sin(angle) * len;
  limbs.push_back({x, y, x1, y1, width, width * 0.68f});
  if (depth == 0 || len < 3) {
    tips.push_back({x1, y1, len});
    return;
  }
  const int kids = depth > 3 ? 2 : (rng.Unit() < 0.5f ? 2 : 3);
  for (int k = 0; k < kids; ++k) {
    const float spread = rng.Range(0.3f, 0.7f) * (k % 2 == 0 ? 1.0f : -1.0f);
    Branch(rng, x1, y1, angle + spread + rng.Range(-0.15f, 0.15f), len * rng.Range(0.62f, 0.8f), width * 0.68f,
           depth - 1, limbs, tips);
  }
  if (rng.Unit() < 0.4f) tips.push_back({x1, y1, len});
}

// Scales a crown about its root so every tip keeps `margin` pixels (plus the clump radius)
// inside the picture, then draws the limbs.
void FitAndDraw(Image& im, float rootX, float rootY, float clump, std::vector<Limb>& limbs, std::vector<Tip>& tips,
                const Rgba& bark) {
  const float s = static_cast<float>(im.width), margin = clump * 1.25f + 3.0f;
  float k = 1.0f;
  for (const Tip& t : tips) {
    const float dx = t.x - rootX, dy = t.y - rootY;
    if (dx > 0) k = std::min(k, (s - margin - rootX) / dx);
    if (dx < 0) k = std::min(k, (margin - rootX) / dx);
    if (dy < 0) k = std::min(k, (margin - rootY) / dy);
  }
  for (Limb& l : limbs) {
    l = {rootX + (l.x0 - rootX) * k, rootY + (l.y0 - rootY) * k, rootX + (l.x1 - rootX) * k, rootY + (l.y1 - rootY) * k,
         l.w0, l.w1};
    Stroke(im, l.x0, l.y0, l.x1, l.y1, l.w0, l.w1, bark);
  }
  for (Tip& t : tips) t = {rootX + (t.x - rootX) * k, rootY + (t.y - rootY) * k, t.r * k};
}

void Broadleaf(Image& im, Rng& rng, float trunkLen, float trunkWidth, int depth, const Leafy& look, float spreadScale,
               uint32_t seed) {
  const float s = static_cast<float>(im.width);
  const float foot = kTreeFootV * s;
  std::vector<Tip> tips;
  const Rgba barkDark = Shade(look.bark, 0.7f);
  // The trunk in two strokes: a darker edge and a lit middle.
  Stroke(im, s * 0.5f, foot, s * 0.5f + rng.Range(-2, 2), foot - trunkLen, trunkWidth, trunkWidth * 0.7f, barkDark);
  Stroke(im, s * 0.5f + trunkWidth * 0.12f, foot, s * 0.5f, foot - trunkLen, trunkWidth * 0.55f, trunkWidth * 0.4f, look.bark);
  std::vector<Limb> limbs;
  for (int k = 0; k < 3; ++k) {
    const float a = 1.5708f + (static_cast<float>(k) - 1.0f) * 0.55f * spreadScale + rng.Range(-0.12f, 0.12f);
    Branch(rng, s * 0.5f, foot - trunkLen, a, trunkLen * 0.55f, trunkWidth * 0.7f, depth, limbs, tips);
  }
  FitAndDraw(im, s * 0.5f, foot - trunkLen, s * look.clumpSize * 1.1f, limbs, tips, look.bark);
  // Clumps: back ones darker first, then lighter ones towards the front and top.
  for (int layer = 0; layer < 3; ++layer) {
    for (const Tip& t : tips) {
      const int n = static_cast<int>(look.leafiness);
      for (int i = 0; i < n; ++i) {
        const float r = s * look.clumpSize * rng.Range(0.6f, 1.1f) * (1.0f - 0.15f * static_cast<float>(layer));
        const float cx = t.x + rng.Range(-1, 1) * r * 0.9f, cy = t.y + rng.Range(-1, 0.6f) * r * 0.8f;
        const float k = 0.65f + 0.2f * static_cast<float>(layer) + rng.Range(-0.08f, 0.08f);
        Clump(im, cx, std::min(cy, foot - trunkLen * 0.35f), r, Shade(look.leaf, k), 0.9f, seed + static_cast<uint32_t>(i + layer * 31));
      }
    }
  }
}

void Bush(Image& im, Rng& rng, const Leafy& look, float width, float height, uint32_t seed, bool berries) {
  const float s = static_cast<float>(im.width);
  const float foot = kTreeFootV * s;
  for (int i = 0; i < 5; ++i) {
    Stroke(im, s * 0.5f + rng.Range(-6, 6), foot, s * 0.5f + rng.Range(-40, 40) * width, foot - height * s * 0.6f, 5, 2,
           look.bark);
  }
  for (int layer = 0; layer < 4; ++layer) {
    const int n = 22;
    for (int i = 0; i < n; ++i) {
      const float a = rng.Range(0.0f, 3.14159f);
      const float rr = std::sqrt(rng.Unit());
      const float cx = s * 0.5f + std::cos(a) * rr * width * s * 0.42f;
      const float cy = foot - s * 0.06f - std::sin(a) * rr * height * s * 0.8f;
      const float r = s * look.clumpSize * rng.Range(0.7f, 1.2f);
      Clump(im, cx, cy, r, Shade(look.leaf, 0.6f + 0.13f * static_cast<float>(layer)), 0.9f, seed + static_cast<uint32_t>(i * 7 + layer));
    }
  }
  if (berries) {
    for (int i = 0; i < 40; ++i) {
      const float a = rng.Range(0.2f, 2.9f), rr = std::sqrt(rng.Unit());
      const float cx = s * 0.5f + std::cos(a) * rr * width * s * 0.38f;
      const float cy = foot - s * 0.08f - std::sin(a) * rr * height * s * 0.7f;
      if (im.At(std::clamp(static_cast<int>(cx), 0, im.width - 1), std::clamp(static_cast<int>(cy), 0, im.height - 1)).a > 0.9f) {
        Disc(im, cx, cy, s * 0.012f, rng.Unit() < 0.5f ? Rgba{0.85f, 0.85f, 0.9f, 1} : Rgba{0.75f, 0.15f, 0.15f, 1}, 0.8f);
      }
    }
  }
}

void Conifer(Image& im, Rng& rng, float width, float tiers, const Rgba& needles, const Rgba& bark, bool umbrella,
             uint32_t seed) {
  const float s = static_cast<float>(im.width);
  const float foot = kTreeFootV * s, top = s * 0.1f;
  Stroke(im, s * 0.5f, foot, s * 0.5f, top + s * 0.05f, s * 0.035f, s * 0.012f, bark);
  const int n = static_cast<int>(tiers);
  for (int t = 0; t < n; ++t) {
    const float f = static_cast<float>(t) / static_cast<float>(n - 1);  // 0 at the bottom tier
    if (umbrella && f < 0.55f) continue;
    const float y = foot - s * 0.12f - (foot - s * 0.12f - top) * f;
    const float reach = umbrella ? width * s * 0.45f * (1.0f - 0.5f * std::fabs(f - 0.8f) * 3.0f)
                                 : width * s * 0.5f * (1.0f - f) + s * 0.03f;
    // A tier: a fan of drooping sprays from the trunk to both sides.
    for (int side = -1; side <= 1; side += 2) {
      for (int k = 0; k < 6; ++k) {
        const float along = reach * (static_cast<float>(k) + 1) / 6.0f;
        const float droop = along * 0.35f;
        const float r = s * (0.028f + 0.012f * (1.0f - static_cast<float>(k) / 6.0f)) * (umbrella ? 1.4f : 1.0f);
        Clump(im, s * 0.5f + static_cast<float>(side) * along + rng.Range(-2, 2), y + droop + rng.Range(-2, 2), r,
              Shade(needles, 0.6f + 0.3f * (1.0f - static_cast<float>(k) / 6.0f) + 0.15f * f), 0.8f,
              seed + static_cast<uint32_t>(t * 13 + k + (side + 1) * 100));
      }
    }
    Clump(im, s * 0.5f, y, s * 0.04f, Shade(needles, 0.75f), 0.8f, seed + static_cast<uint32_t>(t));
  }
}

void Birch(Image& im, Rng& rng, uint32_t seed) {
  const float s = static_cast<float>(im.width);
  const float foot = kTreeFootV * s;
  const Rgba white{0.88f, 0.87f, 0.82f, 1}, mark{0.12f, 0.12f, 0.1f, 1};
  for (int stem = 0; stem < 2; ++stem) {
    const float lean = stem == 0 ? -0.04f : 0.08f;
    const float x0 = s * (0.48f + 0.05f * static_cast<float>(stem)), x1 = x0 + lean * s * 2.5f;
    const float h = s * (stem == 0 ? 0.82f : 0.62f);
    Stroke(im, x0, foot, x1, foot - h, s * 0.04f, s * 0.016f, white);
    for (int m = 0; m < 12; ++m) {
      const float t = rng.Range(0.05f, 0.8f);
      const float mx = x0 + (x1 - x0) * t, my = foot - h * t;
      Stroke(im, mx - s * 0.012f, my, mx + s * 0.008f, my + 1, 2.2f, 1.5f, mark);
    }
    std::vector<Tip> tips;
    std::vector<Limb> limbs;
    for (int b = 0; b < 4; ++b) {
      const float t = 0.45f + 0.13f * static_cast<float>(b);
      Branch(rng, x0 + (x1 - x0) * t, foot - h * t, 1.57f + (b % 2 ? 0.7f : -0.7f), h * 0.16f, 2.5f, 3, limbs, tips);
    }
    FitAndDraw(im, x0, foot - h * 0.5f, s * 0.06f, limbs, tips, Rgba{0.35f, 0.3f, 0.25f, 1});
    tips.push_back({x1, foot - h, h * 0.1f});
    for (const Tip& t : tips) {
      for (int i = 0; i < 3; ++i) {
        Clump(im, t.x + rng.Range(-8, 8), t.y + rng.Range(-6, 10), s * rng.Range(0.035f, 0.055f),
              Shade(Rgba{0.45f, 0.62f, 0.22f, 1}, rng.Range(0.7f, 1.0f)), 0.9f, seed + static_cast<uint32_t>(i));
      }
    }
  }
}

void DeadTree(Image& im, Rng& rng) {
  const float s = static_cast<float>(im.width);
  std::vector<Tip> tips;
  std::vector<Limb> limbs;
  const Rgba grey{0.42f, 0.38f, 0.33f, 1};
  Stroke(im, s * 0.5f, kTreeFootV * s, s * 0.51f, s * 0.5f, s * 0.07f, s * 0.045f, grey);
  for (int k = 0; k < 3; ++k) {
    Branch(rng, s * 0.51f, s * 0.5f, 1.57f + (static_cast<float>(k) - 1) * 0.6f, s * 0.2f, s * 0.05f, 5, limbs, tips);
  }
  FitAndDraw(im, s * 0.51f, s * 0.5f, 4.0f, limbs, tips, grey);
}

// Shrinks the painted tree about the foot of its trunk until nothing reaches into the frame
// of `inset` texels that the billboard does not show.
void FitInsideFrame(Image& im, float footX, float footY, int inset) {
  const float lo = static_cast<float>(inset) + 1.0f, hiX = static_cast<float>(im.width - inset) - 1.0f;
  float k = 1.0f;
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      if (im.At(x, y).a < 0.02f) continue;
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      if (px < lo) k = std::min(k, (footX - lo) / (footX - px));
      if (px > hiX) k = std::min(k, (hiX - footX) / (px - footX));
      if (py < lo) k = std::min(k, (footY - lo) / (footY - py));
    }
  }
  if (k >= 1.0f) return;
  const Image src = im;
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      // Source texel for this texel, nearest, so the hard cut-out stays hard.
      const float sx = footX + (static_cast<float>(x) + 0.5f - footX) / k;
      const float sy = footY + (static_cast<float>(y) + 0.5f - footY) / k;
      const int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
      im.At(x, y) = (ix >= 0 && iy >= 0 && ix < im.width && iy < im.height) ? src.At(ix, iy) : Rgba{0, 0, 0, 0};
    }
  }
}

}  // namespace

void MakeTreePicture(int type, int size, Image& out) {
  out = Image(size, size, {0.2f, 0.3f, 0.12f, 0});
  Rng rng(1000 + static_cast<uint64_t>(type));
  const uint32_t seed = 700u + static_cast<uint32_t>(type) * 17u;
  const float s = static_cast<float>(size);
  const Rgba bark{0.34f, 0.26f, 0.18f, 1};
  switch (type) {
    case 0: Bush(out, rng, {{0.28f, 0.46f, 0.14f, 1}, bark, 0.07f, 0}, 1.0f, 0.55f, seed, false); break;
    case 1: Bush(out, rng, {{0.20f, 0.36f, 0.12f, 1}, bark, 0.06f, 0}, 0.9f, 0.7f, seed, true); break;
    case 2: Broadleaf(out, rng, s * 0.3f, s * 0.05f, 4, {{0.32f, 0.50f, 0.15f, 1}, bark, 0.06f, 2}, 1.0f, seed); break;
    case 3: Broadleaf(out, rng, s * 0.32f, s * 0.085f, 6, {{0.22f, 0.40f, 0.12f, 1}, bark, 0.055f, 2}, 1.25f, seed); break;
    case 4: Broadleaf(out, rng, s * 0.36f, s * 0.07f, 6, {{0.35f, 0.52f, 0.18f, 1}, {0.45f, 0.42f, 0.38f, 1}, 0.05f, 2}, 1.0f, seed); break;
    case 5: Conifer(out, rng, 0.72f, 14, {0.12f, 0.30f, 0.14f, 1}, bark, false, seed); break;
    case 6: Broadleaf(out, rng, s * 0.25f, s * 0.05f, 5, {{0.30f, 0.48f, 0.16f, 1}, bark, 0.045f, 2}, 0.35f, seed); break;
    case 7: Birch(out, rng, seed); break;
    case 8: Conifer(out, rng, 0.75f, 12, {0.16f, 0.32f, 0.12f, 1}, {0.45f, 0.30f, 0.2f, 1}, true, seed); break;
    default: DeadTree(out, rng); break;
  }
  // Hard cut-out: the alpha test wants a clean edge, and colour bleeds into the clear texels
  // (same colour as their neighbours) so mip levels do not darken the silhouette.
  // The billboard shows the picture inset by 7 texels on every side; keep the tree inside that
  // frame, and nothing below the foot row: the trunk's end and low leaves stop at the ground.
  const int footRow = static_cast<int>(kTreeFootV * s);
  for (int y = footRow + 1; y < size; ++y) {
    for (int x = 0; x < size; ++x) out.At(x, y).a = 0;
  }
  FitInsideFrame(out, s * 0.5f, static_cast<float>(footRow) + 1.0f, (7 * size + 255) / 256);
  for (Rgba& p : out.pixels) p.a = p.a > 0.5f ? 1.0f : 0.0f;
  BleedColour(out, 6);
}
