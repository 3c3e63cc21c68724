// Effect and model pictures.
#include "effect_textures.h"

#include <algorithm>
#include <cmath>

#include "ground_textures.h"
#include "paint.h"
#include "random.h"

namespace {

constexpr float kPi = 3.14159265f;

// Grass: clumps of tapered, curved blades rising from the bottom edge (the root, v = 1),
// tallest at each clump's middle and leaning outwards, with gaps between the clumps. Blades are
// narrow where they leave the ground, so the tuft's lower edge stays ragged instead of drawing
// a straight line where the quad ends; seen from afar the tufts keep a ragged outline and their
// gaps, instead of a fence of even stripes.
void GrassBlades(Image& im) {
  // The seed is fixed and the draws are taken in sequence, so adding or removing one draw changes
  // every blade after it.
  Rng rng(5);
  const float w = static_cast<float>(im.width), h = static_cast<float>(im.height);
  // Centre and half width of each clump as fractions of the picture's width: in a picture 256
  // wide, the first stands at 25.6 and reaches 20.5 pixels to either side.
  const float clumps[6][2] = {{0.10f, 0.08f}, {0.27f, 0.09f}, {0.45f, 0.07f}, {0.60f, 0.08f}, {0.76f, 0.06f}, {0.90f, 0.07f}};
  const Rgba tones[3][2] = {{{0.16f, 0.42f, 0.08f, 1}, {0.40f, 0.68f, 0.16f, 1}},
                            {{0.22f, 0.46f, 0.10f, 1}, {0.52f, 0.70f, 0.22f, 1}},
                            {{0.12f, 0.36f, 0.08f, 1}, {0.32f, 0.60f, 0.14f, 1}}};
  for (const auto& clump : clumps) {
    const float centre = clump[0], half = clump[1];
    const float height = rng.Range(0.3f, 0.9f);
    const Rgba* tone = tones[rng.Below(3)];
    const int blades = 16 + rng.Below(10);
    for (int i = 0; i < blades; ++i) {
      const float off = rng.Range(-1, 1);
      const float x = (centre + off * half) * w;
      // The parabola leaves full length at the clump's middle and half of it at off = 1 or -1,
      // before the random factor.
      const float len = height * (1.0f - 0.5f * off * off) * rng.Range(0.55f, 1.0f) * h;
      // The sign of off turns outer blades outwards; the random part is half as strong, so blades
      // near the middle may lean either way.
      const float bend = (off * 0.9f + rng.Range(-0.45f, 0.45f)) * len;
      const Rgba c = Mix(tone[0], tone[1], rng.Unit());
      const float widest = rng.Range(3.0f, 5.5f);
      float px = x, py = h;
      const int steps = 10;
      for (int k = 1; k <= steps; ++k) {
        const float t = static_cast<float>(k) / steps;
        // With t squared the blade leaves the ground upright and curves ever more: halfway up it
        // has made only a quarter of its sideways bend.
        const float nx = x + bend * t * t, ny = h - len * t;
        // Narrow at the root, widest a fifth of the way up, a point at the tip.
        const float profile = t < 0.2f ? 0.35f + 0.65f * t / 0.2f : (1.0f - t) / 0.8f;
        // The profile is zero at the tip, so the added 0.6 keeps the last stroke from having no
        // width.
        const float wid = widest * profile + 0.6f;
        Stroke(im, px, py, nx, ny, wid, wid, Shade(c, 0.78f + 0.32f * t));
        px = nx;
        py = ny;
      }
    }
    // A seed head on the taller clumps.
    if (height > 0.75f) {
      // The head ends slightly above the clump's nominal height: with height 0.9 in a picture 128
      // high, top is about 10.5 pixels from the upper edge.
      const float x = centre * w + rng.Range(-4, 4), top = h * (1.0f - height * 1.02f);
      Stroke(im, x, top + 14, x + 1, top, 3.5f, 2.0f, {0.62f, 0.55f, 0.32f, 1});
    }
  }
  // Alpha becomes all or nothing, which drops the faint fringes of the strokes. This has to happen
  // before BleedColour, so that it sees the final outline.
  for (Rgba& p : im.pixels) p.a = p.a > 0.45f ? 1.0f : 0.0f;
  BleedColour(im, 4);
}

// Spray: a loose cluster of soft round droplets of different sizes inside a round falloff.
// Alpha reaches zero well inside the border, so neither the quad's edge nor its corners show,
// and the many sizes keep the falling particles from looking alike.
void Smoke(Image& im) {
  const float s = static_cast<float>(im.width);
  struct Drop {
    float x, y, r, a;
  };
  Drop drops[24];
  Rng rng(17);
  // One large droplet is fixed at the centre, so the cluster has a core wherever the random ones
  // fall.
  drops[0] = {0, 0, 0.55f, 0.75f};
  for (int i = 1; i < 24; ++i) {
    // The square root spreads the droplets evenly over the disc; a plain random radius would crowd
    // them at the centre.
    const float ang = rng.Range(0, 2 * kPi), d = 0.62f * std::sqrt(rng.Unit());
    // Droplets shrink with distance. At d = 0.62 the largest radius is 0.32 * 0.69 = 0.22, so none
    // reaches beyond 0.84 and the border stays clear.
    const float r = rng.Range(0.10f, 0.32f) * (1.0f - 0.5f * d);
    drops[i] = {std::cos(ang) * d, std::sin(ang) * d, r, rng.Range(0.35f, 0.8f)};
  }
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      // Pixel centres are mapped to -1..1 on both axes. Both divide by the width, so the picture
      // has to be square.
      const float dx = (static_cast<float>(x) + 0.5f) / s * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / s * 2 - 1;
      float cover = 0;  // droplets combine like layers of mist: 1 - product of (1 - a)
      for (const Drop& d : drops) {
        const float q = ((dx - d.x) * (dx - d.x) + (dy - d.y) * (dy - d.y)) / (d.r * d.r);
        // q is the squared distance in units of the droplet's radius, and the squared falloff
        // gives a soft edge. Two layers of 0.5 combine to 0.75, so cover never exceeds 1.
        if (q < 1) cover = 1 - (1 - cover) * (1 - d.a * (1 - q) * (1 - q));
      }
      const float r = std::sqrt(dx * dx + dy * dy);
      const float n = 0.5f + 0.5f * Fbm2(static_cast<float>(x) / s * 6, static_cast<float>(y) / s * 6, 0, 3, 0.5f, 3);
      const float a = cover * (0.7f + 0.3f * n) * Smoothstep(0.95f, 0.55f, r);
      im.At(x, y) = {0.90f, 0.94f, 1.0f, Clamp01(a)};
    }
  }
}

// Water: tileable ripples; u runs along the flow. Highlights from the ridges of the noise.
void Water(Image& im, Rgba deep, Rgba light, float alpha, float foam, uint32_t seed) {
  const float w = static_cast<float>(im.width), h = static_cast<float>(im.height);
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / w, v = (static_cast<float>(y) + 0.5f) / h;
      // The periods passed equal the factors on u and v; they have to change together or the
      // picture no longer tiles. The larger factor on v draws the ripples out along the flow.
      const float n = Fbm2(u * 4, v * 8, 4, 8, 5, 0.55f, seed);
      // One minus the absolute noise peaks where the noise crosses zero, which turns smooth blobs
      // into thin crest lines.
      const float ridge = 1.0f - std::fabs(Fbm2(u * 6, v * 12, 6, 12, 4, 0.5f, seed + 1));
      const float streak = 0.5f + 0.5f * Fbm2(u * 2, v * 24, 2, 24, 3, 0.5f, seed + 2);
      Rgba c = Mix(deep, light, Clamp01(0.5f + 0.7f * n));
      const float glint = Smoothstep(0.82f, 0.97f, ridge);
      c = Mix(c, Rgba{0.85f, 0.92f, 0.95f, 1}, glint * 0.6f);
      const float f = foam * Smoothstep(0.45f, 0.8f, streak * (0.6f + 0.4f * ridge));
      c = Mix(c, Rgba{0.93f, 0.96f, 0.98f, 1}, f);
      // Foam closes the remaining transparency: with alpha 0.55, no glint and f = 0.8 the result
      // is 0.55 + 0.8 * 0.45 = 0.91.
      im.At(x, y) = {c.r, c.g, c.b, Clamp01(alpha + 0.15f * glint + f * (1 - alpha))};
    }
  }
}

// Kind 0 is a glow with rays, 1 a filled disc and any other value a ring. The colour is plain
// white throughout and the shape lies in alpha alone.
void Corona(Image& im, int kind) {
  const float s = static_cast<float>(im.width);
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) / s * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / s * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      float a = 0;
      if (kind == 0) {
        const float ang = std::atan2(dy, dx);
        // The angle is multiplied by whole numbers, so the rays join without a seam where atan2
        // jumps from pi to -pi.
        const float rays = 0.5f + 0.5f * std::cos(ang * 12) * std::cos(ang * 5 + 1.0f);
        // A narrow core plus a wide, weaker halo that carries the rays: at r = 0.5 the core has
        // fallen to 0.03, while the halo still gives 0.036 to 0.061.
        a = std::exp(-r * r * 14.0f) + 0.35f * std::exp(-r * 3.5f) * (0.6f + 0.4f * rays);
        // The exponentials never reach zero, so without this fade the square border of the picture
        // would show.
        a *= Smoothstep(1.0f, 0.85f, r);
      } else if (kind == 1) {
        // The disc grows denser outwards, from 0.45 at the centre to 0.69 at r = 0.8, and then
        // fades out.
        a = 0.75f * Smoothstep(1.0f, 0.8f, r) * (0.6f + 0.4f * r);
      } else {
        // The ring is centred on r = 0.82 and fades out 0.12 to either side, thus from 0.70 to
        // 0.94, over a faint fill inside.
        a = Smoothstep(0.12f, 0.0f, std::fabs(r - 0.82f)) * 0.9f + 0.12f * Smoothstep(0.8f, 0.0f, r);
      }
      im.At(x, y) = {1, 1, 1, Clamp01(a)};
    }
  }
}

void Bark(Image& im, Rgba base, uint32_t seed) {
  const float w = static_cast<float>(im.width), h = static_cast<float>(im.height);
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      const float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
      // Sixteen noise cells across against three along the height stretch the pattern into upright
      // ridges.
      const float ridges = Fbm2(u * 16, v * 3, 16, 3, 4, 0.5f, seed);
      // Near the zero crossings of the noise this falls to 0, which darkens the bark to 0.55 of
      // its shade along narrow lines.
      const float cracks = Smoothstep(0.0f, 0.25f, std::fabs(Fbm2(u * 10, v * 2, 10, 2, 3, 0.5f, seed + 1)));
      im.At(x, y) = Shade(base, (0.75f + 0.45f * ridges) * (0.55f + 0.45f * cracks));
      // Set last, so the bark is opaque whatever Shade does with alpha.
      im.At(x, y).a = 1;
    }
  }
}

void StumpTop(Image& im) {
  const float s = static_cast<float>(im.width);
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) / s * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / s * 2 - 1;
      // The noise shifts the radius a little, so the rings wobble instead of being perfect
      // circles.
      const float r = std::sqrt(dx * dx + dy * dy) + 0.03f * Noise2(dx * 6, dy * 6, 0, 9);
      // One ring spans 2 pi / 70, about 0.09 of the radius, which makes some ten rings inside the
      // rim at 0.9.
      const float rings = 0.5f + 0.5f * std::sin(r * 70.0f);
      Rgba c = Mix(Rgba{0.62f, 0.48f, 0.30f, 1}, Rgba{0.50f, 0.36f, 0.22f, 1}, rings);
      if (r > 0.9f) c = Rgba{0.30f, 0.22f, 0.15f, 1};
      im.At(x, y) = c;
    }
  }
}

// Four leaf sprays, one per quarter of the picture; the models pick a quarter per card.
void LeafSprays(Image& im, Rgba leaf, float leafLen, float leafWidth, bool needles, uint32_t seed) {
  Rng rng(seed);
  const float q = static_cast<float>(im.width) / 2;
  for (int quarter = 0; quarter < 4; ++quarter) {
    // The remainder picks the column and the quotient the row: quarter 3 of a 256-pixel picture
    // starts at 128, 128.
    const float ox = q * static_cast<float>(quarter % 2), oy = q * static_cast<float>(quarter / 2);
    const int leaves = needles ? 90 : 26;
    for (int i = 0; i < leaves; ++i) {
      const float a = rng.Range(0, 2 * kPi), d = rng.Range(0.05f, 0.34f) * q;
      const float cx = ox + q / 2 + std::cos(a) * d, cy = oy + q / 2 + std::sin(a) * d;
      // Leaves point away from the middle of their quarter, give or take half a radian, so each
      // spray opens outwards.
      const float dir = a + rng.Range(-0.5f, 0.5f);
      const float len = leafLen * q * rng.Range(0.7f, 1.1f);
      const float ex = cx + std::cos(dir) * len, ey = cy + std::sin(dir) * len;
      const Rgba c = Shade(leaf, rng.Range(0.65f, 1.15f));
      if (needles) {
        Stroke(im, cx, cy, ex, ey, 2.0f, 1.0f, c);
      } else {
        // A leaf: two strokes give a pointed oval; a darker midrib.
        const float mx = (cx + ex) / 2, my = (cy + ey) / 2;
        // The width swells to the middle and then runs out to a point: for the oak, with q = 128,
        // it goes from 5.4 to 9.0 and down to 1 pixel.
        Stroke(im, cx, cy, mx, my, leafWidth * q * 0.6f, leafWidth * q, c);
        Stroke(im, mx, my, ex, ey, leafWidth * q, 1.0f, c);
        Stroke(im, cx, cy, ex, ey, 1.0f, 0.6f, Shade(c, 0.7f));
      }
    }
    // The twig is drawn after the needles so that it lies on top of them.
    if (needles) Stroke(im, ox + q * 0.15f, oy + q * 0.5f, ox + q * 0.85f, oy + q * 0.5f, 3, 2, {0.3f, 0.22f, 0.15f, 1});
  }
  for (Rgba& p : im.pixels) p.a = p.a > 0.5f ? 1.0f : 0.0f;
  BleedColour(im, 4);
}

void Reeds(Image& im) {
  Rng rng(61);
  const float w = static_cast<float>(im.width), h = static_cast<float>(im.height);
  for (int half = 0; half < 2; ++half) {
    for (int i = 0; i < 9; ++i) {
      // Roots stay within 0.08 to 0.42 of each half. In a picture 128 wide the rightmost root of
      // the left half is at 53.8, and even with the full bend its head stays short of 64, so the
      // halves never mix.
      const float x = (static_cast<float>(half) * 0.5f + rng.Range(0.08f, 0.42f)) * w;
      const float top = rng.Range(0.02f, 0.3f) * h, bend = rng.Range(-6, 6);
      const Rgba c = Mix(Rgba{0.30f, 0.42f, 0.15f, 1}, Rgba{0.55f, 0.58f, 0.28f, 1}, rng.Unit());
      Stroke(im, x, h, x + bend, top, 4.0f, 1.5f, c);
      // Stems 0, 3 and 6 of each half carry a brown head, set just below the tip and shifted along
      // with the bend.
      if (i % 3 == 0) Stroke(im, x + bend, top + 4, x + bend * 1.1f, top + 18, 5, 4, {0.35f, 0.24f, 0.14f, 1});
    }
  }
  for (Rgba& p : im.pixels) p.a = p.a > 0.5f ? 1.0f : 0.0f;
  BleedColour(im, 4);
}

void Fish(Image& im) {
  const float w = static_cast<float>(im.width), h = static_cast<float>(im.height);
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / w, v = (static_cast<float>(y) + 0.5f) / h;
      Rgba c;
      // The picture holds two surfaces: the upper half wraps around the body, the lower half is a
      // plain streaked brown.
      if (v < 0.5f) {
        // Around the body: v 0 and 0.25 the flanks, 0.125 the back, 0.375 the belly.
        const float around = v * 4.0f;  // 0..2
        // A triangle that is 1 at around = 0.5 and 0 from 0 and 1 outwards; belly is the same
        // shape centred on 1.5, so the two never overlap.
        const float backness = std::max(0.0f, 1.0f - std::fabs(around - 0.5f) * 2.0f);
        const float belly = std::max(0.0f, 1.0f - std::fabs(around - 1.5f) * 2.0f);
        // A golden trout: the back too stays bright, since the camera mostly sees it from above.
        c = Mix(Rgba{0.92f, 0.66f, 0.26f, 1}, Rgba{0.88f, 0.46f, 0.12f, 1}, backness);
        c = Mix(c, Rgba{0.98f, 0.94f, 0.80f, 1}, belly);
        const float stripe = Smoothstep(0.12f, 0.0f, std::fabs(std::fabs(around - 1.0f) - 0.75f));
        c = Mix(c, Rgba{0.95f, 0.30f, 0.18f, 1}, stripe * 0.75f * (1.0f - belly));
        float f1, f2;
        Cells(u * 24, v * 24, 24, 77, f1, f2);
        // The belly limit keeps the dark spots off the pale underside.
        if (f1 < 0.18f && belly < 0.3f) c = Shade(c, 0.45f);
        if (u > 0.93f) c = Shade(c, 0.8f);
      } else {
        const float n = Noise2(u * 30, v * 6, 0, 5);
        c = Shade(Rgba{0.78f, 0.52f, 0.28f, 1}, 0.8f + 0.2f * n);
      }
      c.a = 1;
      im.At(x, y) = c;
    }
  }
}

// Butterfly wing picture: the left half holds the left wing (outer edge at u = 0), the right
// half the mirror image; v = 0 is the leading edge.
void Butterfly(Image& im, Rgba base, Rgba edge, Rgba spots) {
  const float w = static_cast<float>(im.width), h = static_cast<float>(im.height);
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / w, v = (static_cast<float>(y) + 0.5f) / h;
      // Folding u at the middle makes both wings come from the same values: u = 0.25 and u = 0.75
      // both give 0.5.
      const float out = u < 0.5f ? (0.5f - u) * 2.0f : (u - 0.5f) * 2.0f;  // 0 at the body, 1 at the tip
      // Fore wing: a rounded lobe towards the front; hind wing: a smaller lobe behind.
      const float fx = out / 0.95f, fy = (v - 0.38f) / 0.38f;
      const float hx = out / 0.7f, hy = (v - 0.74f) / 0.26f;
      // Each lobe is an ellipse whose edge lies at 1. The extra factor on fy narrows the fore wing
      // towards its tip.
      const float fore = fx * fx + fy * fy * (1.0f + 0.5f * out), hind = hx * hx + hy * hy;
      // The smaller value wins, so a pixel belongs to the wing if either lobe contains it.
      const float inside = std::min(fore, hind);
      if (inside > 1.0f || out < 0.02f) {
        // Transparent pixels still get the wing's base colour, so that filtering across the
        // outline does not pull in a foreign tint.
        im.At(x, y) = {base.r, base.g, base.b, 0};
        continue;
      }
      Rgba c = Mix(base, edge, Smoothstep(0.62f, 0.85f, inside));
      float f1, f2;
      Cells(out * 8, v * 8, 8, 41, f1, f2);
      // Spots end at 0.8, before the edge colour is complete at 0.85, so the outermost border
      // stays plain.
      if (f1 < 0.16f && inside < 0.8f) c = spots;
      c = Mix(c, Rgba{0.12f, 0.1f, 0.08f, 1}, Smoothstep(0.25f, 0.0f, out) * 0.6f);
      im.At(x, y) = {c.r, c.g, c.b, 1};
    }
  }
  BleedColour(im, 4);
}

void RockPicture(Image& im, bool moss) {
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(im.width);
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(im.height);
      const float n = Fbm2(u * 8, v * 8, 8, 6, 0.55f, 201);
      const float cracks = Smoothstep(0.0f, 0.1f, std::fabs(Fbm2(u * 12, v * 12, 12, 3, 0.5f, 202)));
      Rgba c = Shade(Rgba{0.55f, 0.53f, 0.49f, 1}, (0.8f + 0.4f * n) * (0.65f + 0.35f * cracks));
      if (moss) {
        // The height term adds 0.3 at the top and takes 0.3 away at the bottom, so moss gathers
        // towards v = 0.
        const float m = Smoothstep(0.0f, 0.3f, Fbm2(u * 6, v * 6, 6, 4, 0.55f, 203) + (0.5f - v) * 0.6f);
        c = Mix(c, Shade(Rgba{0.28f, 0.40f, 0.13f, 1}, 0.8f + 0.3f * n), m * 0.85f);
      }
      c.a = 1;
      im.At(x, y) = c;
    }
  }
}

}  // namespace

bool MakeEffectTexture(const std::string& name, Image& out, bool& alpha) {
  // Set before the name is looked up, so it is written even when the function returns false. The
  // length test keeps size() - 4 from wrapping around on short names.
  alpha = name.size() > 4 && name.compare(name.size() - 4, 4, ".tga") == 0;
  if (name == "grass5.tga") {
    // The background is a transparent green near the blades' own tones; alpha 0 leaves the gaps
    // open.
    out = Image(256, 128, {0.3f, 0.45f, 0.15f, 0});
    GrassBlades(out);
  } else if (name == "smoke.tga") {
    out = Image(128, 128, {1, 1, 1, 0});
    Smoke(out);
  } else if (name == "water.tga") {
    out = Image(256, 256, {});
    Water(out, {0.10f, 0.24f, 0.28f, 1}, {0.25f, 0.42f, 0.45f, 1}, 0.46f, 0.15f, 301);
  } else if (name == "water2.tga") {
    out = Image(256, 256, {});
    Water(out, {0.06f, 0.18f, 0.24f, 1}, {0.18f, 0.34f, 0.40f, 1}, 0.52f, 0.25f, 302);
  } else if (name == "water3.tga") {
    out = Image(256, 256, {});
    // The highest foam value of the three water pictures, which makes this one the whitest and
    // most opaque.
    Water(out, {0.20f, 0.34f, 0.38f, 1}, {0.45f, 0.58f, 0.60f, 1}, 0.55f, 0.8f, 303);
  } else if (name == "corona.tga") {
    out = Image(128, 128, {});
    Corona(out, 0);
  } else if (name == "coronacircle.tga") {
    out = Image(64, 64, {});
    Corona(out, 1);
  } else if (name == "coronaringa.tga") {
    out = Image(128, 128, {});
    Corona(out, 2);
  } else if (name == "bark.jpg") {
    out = Image(256, 256, {});
    Bark(out, {0.40f, 0.31f, 0.22f, 1}, 401);
  } else if (name == "stump_top.jpg") {
    out = Image(128, 128, {});
    StumpTop(out);
  } else if (name == "leaves_oak.tga") {
    out = Image(256, 256, {0.2f, 0.35f, 0.1f, 0});
    LeafSprays(out, {0.25f, 0.42f, 0.12f, 1}, 0.16f, 0.07f, false, 501);
  } else if (name == "leaves_birch.tga") {
    out = Image(256, 256, {0.3f, 0.45f, 0.15f, 0});
    LeafSprays(out, {0.40f, 0.58f, 0.20f, 1}, 0.11f, 0.06f, false, 502);
  } else if (name == "leaves_bush.tga") {
    out = Image(256, 256, {0.2f, 0.3f, 0.1f, 0});
    LeafSprays(out, {0.20f, 0.38f, 0.12f, 1}, 0.12f, 0.07f, false, 503);
  } else if (name == "needles_pine.tga") {
    out = Image(256, 256, {0.1f, 0.25f, 0.1f, 0});
    LeafSprays(out, {0.14f, 0.32f, 0.14f, 1}, 0.15f, 0.02f, true, 504);
  } else if (name == "reeds.tga") {
    out = Image(128, 128, {0.35f, 0.45f, 0.2f, 0});
    Reeds(out);
  } else if (name == "rock.jpg" || name == "rock_moss.jpg") {
    out = Image(256, 256, {});
    // Both rocks use the same noise seeds, so the mossy one shows the same stone with moss laid
    // over it.
    RockPicture(out, name == "rock_moss.jpg");
  } else if (name == "fish.jpg") {
    out = Image(128, 128, {});
    Fish(out);
  } else if (name == "butterfly1.tga") {
    out = Image(128, 128, {});
    Butterfly(out, {1.0f, 0.55f, 0.05f, 1}, {0.10f, 0.06f, 0.04f, 1}, {1.0f, 0.98f, 0.88f, 1});
  } else if (name == "butterfly2.tga") {
    out = Image(128, 128, {});
    Butterfly(out, {0.20f, 0.55f, 1.0f, 1}, {0.06f, 0.08f, 0.22f, 1}, {1.0f, 0.92f, 0.30f, 1});
  } else {
    // An unknown name leaves out as it was, so the caller can tell the refusal only by the result.
    return false;
  }
  return true;
}
