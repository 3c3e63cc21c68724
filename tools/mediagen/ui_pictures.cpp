// A painted view of the valley (sky from the sky box's own function, layered hills, the
// waterfall and the river) serves the loading screen, the preview and the product picture.
#include "ui_pictures.h"

#include <algorithm>
#include <cmath>

#include "paint.h"
#include "random.h"
#include "sky_box.h"

namespace {

// The view looks north-east towards the sun over the valley: x across, y down.
void PaintValley(Image& im) {
  const float w = static_cast<float>(im.width), h = static_cast<float>(im.height);
  const float horizon = 0.52f;
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      const float fx = (static_cast<float>(x) + 0.5f) / w - 0.5f, fy = (static_cast<float>(y) + 0.5f) / h;
      const V3 d{std::cos(0.60f + fx * 1.1f), (horizon - fy) * 1.1f, std::sin(0.60f + fx * 1.1f)};
      Rgba c = SkyColour(d);
      // Three ridges, far to near, darker and greener as they come closer.
      const float ridges[3][3] = {{0.47f, 0.05f, 0.45f}, {0.58f, 0.08f, 0.25f}, {0.70f, 0.10f, 0.0f}};
      const Rgba tones[3] = {{0.45f, 0.56f, 0.60f, 1}, {0.25f, 0.40f, 0.22f, 1}, {0.20f, 0.34f, 0.14f, 1}};
      for (int r = 0; r < 3; ++r) {
        const float top = ridges[r][0] - ridges[r][1] * (0.5f + 0.5f * Fbm2(fx * 4 + 10 * r, 1, 0, 4, 0.5f, 800 + r));
        if (fy > top) {
          const float tex = Fbm2(fx * 60, fy * 60, 0, 3, 0.5f, 810 + r);
          c = Mix(Shade(tones[r], 0.85f + 0.25f * tex), Rgba{0.70f, 0.78f, 0.84f, 1}, ridges[r][2]);
        }
      }
      // The cliff with its waterfall on the right, the river winding towards the viewer.
      const float cliffTop = 0.50f, cliffX = 0.22f;
      // A ragged escarpment: its face and crest wander with noise, its foot hidden by the bank.
      const float edge = cliffX + 0.05f * Fbm2(fy * 9, 3, 0, 3, 0.5f, 821) - (fy - cliffTop) * 0.12f;
      const float crest = cliffTop - 0.04f * (fx - cliffX) + 0.025f * Fbm2(fx * 14, 7, 0, 3, 0.5f, 822);
      const float foot = 0.72f + 0.02f * Fbm2(fx * 20, 9, 0, 2, 0.5f, 823);
      if (fx > edge && fy > crest && fy < foot) {
        const float tex = Fbm2(fx * 40, fy * 80, 0, 3, 0.5f, 820);
        const float strata = 0.5f + 0.5f * std::sin(fy * 140 + 3 * tex);
        c = Shade(Rgba{0.50f, 0.45f, 0.38f, 1}, (0.75f + 0.3f * tex) * (0.85f + 0.15f * strata));
        if (fy < crest + 0.02f) c = Mix(c, Rgba{0.25f, 0.42f, 0.18f, 1}, 0.8f);  // turf on the crest
      }
      const float fall = std::fabs(fx - (cliffX + 0.06f + (fy - cliffTop) * 0.05f));
      const float spread = 0.02f + (fy - cliffTop) * 0.06f;
      if (fy > cliffTop - 0.01f && fy < 0.74f && fall < spread) {
        c = Mix(c, Rgba{0.92f, 0.95f, 0.98f, 1}, 0.85f * (1 - fall / spread) * (0.7f + 0.3f * Noise2(fx * 200, fy * 40, 0, 9)));
      }
      const float mist = std::hypot((fx - cliffX - 0.07f) * 1.5f, fy - 0.73f);
      if (mist < 0.06f) c = Mix(c, Rgba{0.95f, 0.97f, 1.0f, 1}, 0.6f * (1 - mist / 0.06f));
      const float riverX = cliffX + 0.05f - (fy - 0.72f) * 1.2f + 0.05f * std::sin(fy * 18);
      const float riverW = 0.015f + (fy - 0.72f) * 0.45f;
      if (fy > 0.70f && std::fabs(fx - riverX) < riverW) {
        c = Mix(Rgba{0.30f, 0.46f, 0.55f, 1}, SkyColour({0.7f, 0.3f, 0.7f}), 0.35f + 0.1f * Noise2(fx * 90, fy * 30, 0, 7));
      }
      im.At(x, y) = c;
    }
  }
  // Trees along the near ridge.
  Rng rng(17);
  for (int i = 0; i < static_cast<int>(w / 6); ++i) {
    const float x = rng.Range(0, w);
    const float fx = x / w - 0.5f;
    const float base = (0.70f - 0.10f * (0.5f + 0.5f * Fbm2(fx * 4 + 20, 1, 0, 4, 0.5f, 802))) * h;
    const float s = rng.Range(0.012f, 0.03f) * h;
    Clump(im, x, base - s * 0.6f, s, Rgba{0.14f, 0.28f, 0.12f, 1}, 0.8f, 900 + static_cast<uint32_t>(i));
  }
}

}  // namespace

void MakeLoadingBackground(const FontFace& font, Image& out) {
  out = Image(512, 512, {0, 0, 0, 1});
  PaintValley(out);
  // Title with a soft shadow in the upper sky.
  font.Draw(out, "3D Brennmoor", 258, 122, 62, {0, 0, 0, 0.45f}, true);
  font.Draw(out, "3D Brennmoor", 256, 120, 62, {1, 1, 1, 1}, true);
  font.Draw(out, "Screensaver", 257, 163, 30, {0, 0, 0, 0.4f}, true);
  font.Draw(out, "Screensaver", 256, 162, 30, {0.95f, 0.97f, 1.0f, 1}, true);
  for (Rgba& p : out.pixels) p.a = 1;
}

void MakeLoadingCorner(const FontFace& font, Image& out) {
  out = Image(256, 128, {0, 0, 0, 0});
  // A dark rounded plate fading to the left, "Loading..." on it.
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const float fx = static_cast<float>(x) / 255.0f, fy = static_cast<float>(y) / 127.0f;
      const float a = 0.55f * Smoothstep(0.0f, 0.45f, fx) * Smoothstep(0.35f, 0.6f, fy) * Smoothstep(1.0f, 0.9f, fy);
      out.At(x, y) = {0.02f, 0.04f, 0.06f, a};
    }
  }
  font.Draw(out, "Loading...", 238 - font.Width("Loading...", 34), 104, 34, {1, 1, 1, 1}, false);
}

void MakeLandscapePicture(const FontFace& font, int width, int height, bool title, Image& out) {
  out = Image(width, height, {0, 0, 0, 1});
  PaintValley(out);
  if (title) {
    const float px = std::min(static_cast<float>(height) * 0.2f,
                              static_cast<float>(width) * 0.88f / font.Width("3D Brennmoor", 1.0f));
    font.Draw(out, "3D Brennmoor", static_cast<float>(width) / 2 + 1, px * 1.3f + 1, px, {0, 0, 0, 0.5f}, true);
    font.Draw(out, "3D Brennmoor", static_cast<float>(width) / 2, px * 1.3f, px, {1, 1, 1, 1}, true);
  }
  for (Rgba& p : out.pixels) p.a = 1;
}

void MakeLogo(int size, Image& out) {
  out = Image(size, size, {0, 0, 0, 0});
  const float s = static_cast<float>(size);
  // A round badge: sky, a green hill, a cliff with a white fall.
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float fx = (static_cast<float>(x) + 0.5f) / s * 2 - 1, fy = (static_cast<float>(y) + 0.5f) / s * 2 - 1;
      const float r = std::sqrt(fx * fx + fy * fy);
      if (r > 1.0f) continue;
      Rgba c = Mix(Rgba{0.35f, 0.60f, 0.90f, 1}, Rgba{0.75f, 0.87f, 0.97f, 1}, Clamp01(fy * 0.8f + 0.6f));
      if (fy > 0.15f + 0.25f * std::cos(fx * 2.0f) - 0.2f) c = Rgba{0.25f, 0.50f, 0.20f, 1};
      if (fx > 0.05f && fy > -0.25f && fy < 0.55f) c = Rgba{0.45f, 0.40f, 0.35f, 1};
      if (std::fabs(fx - 0.12f) < 0.08f && fy > -0.25f && fy < 0.62f) c = Rgba{0.95f, 0.97f, 1.0f, 1};
      if (fy > 0.55f) c = Rgba{0.30f, 0.52f, 0.70f, 1};
      const float ring = Smoothstep(0.86f, 0.92f, r);
      c = Mix(c, Rgba{0.95f, 0.95f, 0.92f, 1}, ring);
      c.a = Clamp01((1.0f - r) * s * 0.5f);
      out.At(x, y) = c;
    }
  }
}
