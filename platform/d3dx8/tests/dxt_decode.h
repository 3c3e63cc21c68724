// S3TC blocks decoded by the formats' own rules (opaque DXT1 as DXT3 and DXT5 read their colour
// half, DXT1's transparent index otherwise), for checking what the encoder writes.
#pragma once

#include <stdint.h>

#include <vector>

#include <windows.h>

#include <d3d8.h>

namespace dxtdecode {

inline int Channel(uint32_t p, int shift) { return int(p >> shift & 0xFF); }

inline uint32_t Expand565(unsigned c) {
  const unsigned r = c >> 11, g = (c >> 5) & 63, b = c & 31;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

inline uint32_t Mix(uint32_t a, uint32_t b, int wa, int wb) {
  uint32_t out = 0;
  for (int shift : {0, 8, 16})
    out |= uint32_t((wa * Channel(a, shift) + wb * Channel(b, shift)) / (wa + wb)) << shift;
  return out;
}

// The colour half of a block; `opaqueOnly` as DXT3 and DXT5 read it (always four colours).
inline void DecodeColour(const unsigned char* block, bool opaqueOnly, uint32_t out[16]) {
  const unsigned c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
  const uint32_t e0 = Expand565(c0), e1 = Expand565(c1);
  uint32_t palette[4] = {0xFF000000u | e0, 0xFF000000u | e1, 0xFF000000u | Mix(e0, e1, 2, 1),
                         0xFF000000u | Mix(e0, e1, 1, 2)};
  if (!opaqueOnly && c0 <= c1) palette[2] = 0xFF000000u | Mix(e0, e1, 1, 1), palette[3] = 0;  // transparent black
  const uint32_t indices = block[4] | block[5] << 8 | block[6] << 16 | uint32_t(block[7]) << 24;
  for (int i = 0; i < 16; ++i) out[i] = palette[indices >> (2 * i) & 3];
}

inline void DecodeInterpolatedAlpha(const unsigned char* block, uint32_t out[16]) {
  const int a0 = block[0], a1 = block[1];
  int palette[8] = {a0, a1};
  for (int i = 1; i < 7; ++i)
    palette[1 + i] = a0 > a1 ? ((7 - i) * a0 + i * a1) / 7 : i < 5 ? ((5 - i) * a0 + i * a1) / 5 : (i == 5 ? 0 : 255);
  uint64_t indices = 0;
  for (int i = 0; i < 6; ++i) indices |= uint64_t(block[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0xFFFFFF) | uint32_t(palette[indices >> (3 * i) & 7]) << 24;
}

// Decodes a width x height image from rows of blocks `pitch` bytes apart.
inline std::vector<uint32_t> DecodeImage(const unsigned char* blocks, size_t pitch, D3DFORMAT format, int width,
                                         int height) {
  std::vector<uint32_t> image(size_t(width) * height);
  const int blockBytes = format == D3DFMT_DXT1 ? 8 : 16, across = (width + 3) / 4;
  for (int by = 0; by < (height + 3) / 4; ++by)
    for (int bx = 0; bx < across; ++bx) {
      const unsigned char* block = blocks + by * pitch + size_t(bx) * blockBytes;
      uint32_t px[16];
      DecodeColour(format == D3DFMT_DXT1 ? block : block + 8, format != D3DFMT_DXT1, px);
      if (format == D3DFMT_DXT5) DecodeInterpolatedAlpha(block, px);
      if (format == D3DFMT_DXT3)
        for (int i = 0; i < 16; ++i) px[i] = (px[i] & 0xFFFFFF) | uint32_t(block[i / 2] >> (4 * (i & 1)) & 15) * 17 << 24;
      for (int i = 0; i < 16; ++i) {
        const int x = bx * 4 + i % 4, y = by * 4 + i / 4;
        if (x < width && y < height) image[size_t(y) * width + x] = px[i];
      }
    }
  return image;
}

}  // namespace dxtdecode
