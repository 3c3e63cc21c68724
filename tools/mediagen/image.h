// RGBA picture in linear floats (0..1) that the texture makers paint into, and its encoders:
// TGA (32/24-bit), BMP (24-bit), JPEG (libjpeg-turbo) and ICO, all as the program's readers expect.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgba {
  float r, g, b, a;
};

struct Image {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;  // row 0 is the top row

  Image() = default;
  Image(int w, int h, Rgba fill);
  Rgba& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Rgba& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Paints c over the pixel with coverage `cover` (0..1); alpha accumulates as "over" does.
  void Over(int x, int y, Rgba c, float cover);
  // Bilinear sample with wrap-around, u and v in pixels.
  Rgba SampleWrap(float u, float v) const;
  Image Resized(int w, int h) const;  // box-filtered, for small copies of a bigger picture
};

Rgba Mix(Rgba a, Rgba b, float t);
// Gives fully clear texels the colour of their opaque neighbours (repeated `passes` times) so
// filtering and mip levels of a cut-out do not pull in a fringe of the background colour.
void BleedColour(Image& image, int passes);
float Clamp01(float v);

std::vector<uint8_t> EncodeTga(const Image& image, bool withAlpha);
std::vector<uint8_t> EncodeBmp(const Image& image);
bool EncodeJpeg(const Image& image, int quality, std::vector<uint8_t>& out);
// Icon file with one 32-bit image per given picture (each square, at most 256 pixels).
std::vector<uint8_t> EncodeIco(const std::vector<Image>& sizes);
