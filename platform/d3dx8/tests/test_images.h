// Image files built in memory for the D3DX tests: TGA and BMP written byte by byte after their
// file layouts, JPEG encoded with libjpeg-turbo (test_images_jpeg.cpp, Linux only).
#pragma once

#include <stdint.h>

#include <vector>

namespace testimages {

using Bytes = std::vector<uint8_t>;

enum class TgaKind { TrueColour, Grey, ColourMapped };

struct TgaOptions {
  TgaKind kind = TgaKind::TrueColour;
  int depth = 32;       // 16, 24 or 32 for true colour; 8 otherwise
  bool rle = false;
  bool topDown = false;
  int alphaBits = 8;    // descriptor bits 0-3
};

// pixels: width * height ARGB values, top row first. Colour-mapped images use `palette`
// (ARGB, stored as 24-bit entries) and take each pixel's index from its low byte.
Bytes MakeTga(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels, const TgaOptions& options,
              const std::vector<uint32_t>& palette = {});

// bits 8 (palette, indexes from the low byte), 24 or 32 (BI_RGB).
Bytes MakeBmp(uint32_t width, uint32_t height, int bits, bool topDown, const std::vector<uint32_t>& pixels,
              const std::vector<uint32_t>& palette = {});

Bytes MakeJpeg(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels, int quality = 95,
               bool progressive = false);

// A checkerboard of square cells of two colours.
std::vector<uint32_t> Checkerboard(uint32_t width, uint32_t height, uint32_t cell, uint32_t a, uint32_t b);

}  // namespace testimages
