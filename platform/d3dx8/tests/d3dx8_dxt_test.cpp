// The S3TC encoder behind the texture loader: blocks decoded by the formats' own rules come back
// within a stated error of the source, for the pictures that trouble fast encoders.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "d3dx8_pixels.h"
#include "dxt_decode.h"

namespace {

uint32_t Argb(int a, int r, int g, int b) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

using dxtdecode::Channel;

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
  const std::vector<uint32_t> decoded = dxtdecode::DecodeImage(packed.data(), pitch, p.format, p.width, p.height);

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

// The vector encoder's own hazards: levels narrower than a block (the last mips), alpha at and
// next to its extremes, and a level large enough to be split between threads whose sides are no
// multiple of 4, so that the split row and both edges meet in one image.
INSTANTIATE_TEST_SUITE_P(
    Edges, Compression,
    testing::Values(
        Picture{"OneByOne", 1, 1, [](int, int) { return Argb(77, 200, 100, 50); }, D3DFMT_DXT5, 4, 0},
        // Four colours evenly spaced on one line: the four palette steps hold them.
        Picture{"TwoByTwo", 2, 2,
                [](int x, int y) { return Argb(255, 30 + (x + 2 * y) * 60, 200 - (x + 2 * y) * 50, 90); },
                D3DFMT_DXT1, 8, 0},
        // A ramp over 3 x 3 whose repeated edges make five levels: a sixth of the blue range of 120.
        Picture{"ThreeByThree", 3, 3,
                [](int x, int y) { return Argb(255 - 40 * (x + y), 120, 60 + 20 * (x + y), 30 * (x + y)); },
                D3DFMT_DXT5, 24, 12},
        // Per block: 0, 1, 254 and 255 side by side; then alpha 100 and 101; then all clear.
        Picture{"AlphaExtremes", 12, 4,
                [](int x, int y) {
                  static constexpr int kFirst[4] = {0, 1, 254, 255};
                  const int alpha = x < 4 ? kFirst[(x + y) % 4] : x < 8 ? 100 + (x + y) % 2 : 0;
                  return Argb(alpha, 90, 90, 90);
                },
                D3DFMT_DXT5, 4, 1},
        Picture{"SplitBetweenThreads", 262, 258,
                [](int x, int y) { return Argb(255 - y * 255 / 257, x * 255 / 261, y * 255 / 257, 128); },
                D3DFMT_DXT5, 8, 10}),
    [](const testing::TestParamInfo<Picture>& param) { return param.param.name; });

// A texture's levels compressed in one call, the split between threads falling inside the
// second level, give the same blocks as each level compressed alone.
TEST(CompressionChain, LevelsTogetherMatchLevelsAlone) {
  struct Level {
    uint32_t side;
    std::vector<uint32_t> pixels;
    std::vector<unsigned char> together, alone;
  };
  std::vector<Level> levels;
  for (uint32_t side : {64u, 300u, 7u}) {
    Level level{side, std::vector<uint32_t>(size_t(side) * side), {}, {}};
    for (uint32_t i = 0; i < level.pixels.size(); ++i)
      level.pixels[i] = Argb(int(i * 7 % 256), int(i % 251), int(i / side * 3 % 256), int((i * 13) % 256));
    const size_t bytes = size_t((side + 3) / 4) * ((side + 3) / 4) * 16;
    level.together.assign(bytes, 0);
    level.alone.assign(bytes, 0xCD);
    levels.push_back(std::move(level));
  }
  std::vector<d3dx8::BlockImage> images;
  for (Level& level : levels)
    images.push_back({level.pixels.data(), level.side, level.side, level.together.data(), (level.side + 3) / 4 * 16});
  d3dx8::PackBlocks(images.data(), images.size(), D3DFMT_DXT5);
  for (Level& level : levels) {
    d3dx8::PackBlocks(level.pixels.data(), level.side, level.side, D3DFMT_DXT5, level.alone.data(),
                      (level.side + 3) / 4 * 16);
    EXPECT_EQ(level.together, level.alone) << level.side << " x " << level.side;
  }
}

}  // namespace
