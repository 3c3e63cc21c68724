// The S3TC encoder behind the texture loader: blocks decoded by the formats' own rules come back
// within a stated error of the source, for the pictures that trouble fast encoders.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "d3dx8_pixels.h"

namespace {

uint32_t Argb(int a, int r, int g, int b) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

int Channel(uint32_t p, int shift) { return int(p >> shift & 0xFF); }

uint32_t Expand565(unsigned c) {
  const unsigned r = c >> 11, g = (c >> 5) & 63, b = c & 31;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

uint32_t Mix(uint32_t a, uint32_t b, int wa, int wb) {
  uint32_t out = 0;
  for (int shift : {0, 8, 16})
    out |= uint32_t((wa * Channel(a, shift) + wb * Channel(b, shift)) / (wa + wb)) << shift;
  return out;
}

// The colour half of a block; `opaqueOnly` as DXT3 and DXT5 read it (always four colours).
void DecodeColour(const unsigned char* block, bool opaqueOnly, uint32_t out[16]) {
  const unsigned c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
  const uint32_t e0 = Expand565(c0), e1 = Expand565(c1);
  uint32_t palette[4] = {0xFF000000u | e0, 0xFF000000u | e1, 0xFF000000u | Mix(e0, e1, 2, 1),
                         0xFF000000u | Mix(e0, e1, 1, 2)};
  if (!opaqueOnly && c0 <= c1) palette[2] = 0xFF000000u | Mix(e0, e1, 1, 1), palette[3] = 0;  // transparent black
  const uint32_t indices = block[4] | block[5] << 8 | block[6] << 16 | uint32_t(block[7]) << 24;
  for (int i = 0; i < 16; ++i) out[i] = palette[indices >> (2 * i) & 3];
}

void DecodeInterpolatedAlpha(const unsigned char* block, uint32_t out[16]) {
  const int a0 = block[0], a1 = block[1];
  int palette[8] = {a0, a1};
  for (int i = 1; i < 7; ++i)
    palette[1 + i] = a0 > a1 ? ((7 - i) * a0 + i * a1) / 7 : i < 5 ? ((5 - i) * a0 + i * a1) / 5 : (i == 5 ? 0 : 255);
  uint64_t indices = 0;
  for (int i = 0; i < 6; ++i) indices |= uint64_t(block[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0xFFFFFF) | uint32_t(palette[indices >> (3 * i) & 7]) << 24;
}

// Decodes a whole image written by PackBlocks.
std::vector<uint32_t> Decode(const std::vector<unsigned char>& blocks, D3DFORMAT format, int width, int height) {
  std::vector<uint32_t> image(size_t(width) * height);
  const int blockBytes = format == D3DFMT_DXT1 ? 8 : 16, across = (width + 3) / 4;
  for (int by = 0; by < (height + 3) / 4; ++by)
    for (int bx = 0; bx < across; ++bx) {
      const unsigned char* block = &blocks[size_t(by * across + bx) * blockBytes];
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

struct Picture {
  std::string name;
  int width, height;
  std::function<uint32_t(int x, int y)> pixel;
  D3DFORMAT format;
  int maxColourError, maxAlphaError;
};

class Compression : public testing::TestWithParam<Picture> {};

TEST_P(Compression, DecodesWithinTheStatedErrorOfTheSource) {
  const Picture& p = GetParam();
  std::vector<uint32_t> source(size_t(p.width) * p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) source[size_t(y) * p.width + x] = p.pixel(x, y);
  const int across = (p.width + 3) / 4, blockBytes = p.format == D3DFMT_DXT1 ? 8 : 16;
  // A pitch wider than the blocks: rows must land where the pitch says.
  const int pitch = across * blockBytes + 16;
  std::vector<unsigned char> packed(size_t(pitch) * ((p.height + 3) / 4), 0xCD);
  d3dx8::PackBlocks(source.data(), p.width, p.height, p.format, packed.data(), pitch);
  std::vector<unsigned char> blocks;
  for (int by = 0; by < (p.height + 3) / 4; ++by)
    blocks.insert(blocks.end(), &packed[size_t(by) * pitch], &packed[size_t(by) * pitch + across * blockBytes]);
  const std::vector<uint32_t> decoded = Decode(blocks, p.format, p.width, p.height);

  int colourError = 0, alphaError = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    for (int shift : {0, 8, 16})
      colourError = std::max(colourError, abs(Channel(decoded[i], shift) - Channel(source[i], shift)));
    alphaError = std::max(alphaError, abs(Channel(decoded[i], 24) - Channel(source[i], 24)));
  }
  EXPECT_LE(colourError, p.maxColourError);
  EXPECT_LE(alphaError, p.maxAlphaError);
}

// Colour errors: 565 storage alone costs up to 4 (red, blue) on a flat colour; a block's four
// palette colours cost up to a sixth of its range on a ramp. Alpha: a fourteenth of the range
// (DXT5), half a 4-bit step (DXT3).
INSTANTIATE_TEST_SUITE_P(
    Pictures, Compression,
    testing::Values(
        // 0..255 over 64 pixels, about 12 levels a block, green falling as red rises.
        Picture{"Gradient", 64, 8, [](int x, int y) { return Argb(255, x * 4 + x / 16, 255 - x * 4 - x / 16, y / 4 * 64); },
                D3DFMT_DXT1, 8, 0},
        // Black and white halves inside each block: both must come back exact, not pulled in.
        Picture{"HardEdge", 16, 16, [](int x, int) { return x % 4 < 2 ? Argb(255, 0, 0, 0) : Argb(255, 255, 255, 255); },
                D3DFMT_DXT1, 0, 0},
        // Red against green: the channels fall as each other rise, the box's other diagonal.
        Picture{"OpposedChannels", 16, 4, [](int x, int) { return x % 4 < 2 ? Argb(255, 255, 0, 0) : Argb(255, 0, 255, 0); },
                D3DFMT_DXT5, 0, 0},
        Picture{"AlphaRampInterpolated", 16, 4, [](int x, int y) { return Argb(x * 17, 40, 80 + y, 120); },
                D3DFMT_DXT5, 4, 10},
        Picture{"AlphaRampExplicit", 16, 4, [](int x, int y) { return Argb(x * 17, 40, 80 + y, 120); },
                D3DFMT_DXT3, 4, 8},
        // Cut-outs: fully clear and fully solid pixels stay exactly so.
        Picture{"AlphaCutOut", 8, 8, [](int x, int y) { return Argb((x + y) % 3 == 0 ? 0 : 255, 30, 160, 60); },
                D3DFMT_DXT5, 4, 0},
        // 6 x 5: blocks past the edges repeat the last column and row.
        Picture{"OddSize", 6, 5, [](int x, int y) { return Argb(255, 60 + (x + y) * 8, (x + y) * 6, 200); },
                D3DFMT_DXT1, 12, 0}),
    [](const testing::TestParamInfo<Picture>& param) { return param.param.name; });

}  // namespace
