#include "d3d8_s3tc.h"

#include <cstdint>
#include <cstring>

namespace d3d8 {
namespace {

constexpr size_t kDxt5Block = 16, kDxt1Block = 8;

// A DXT5 alpha half: two end points and sixteen 3-bit indices. Eight interpolated values when
// the first end point is the greater, otherwise six with 0 and 255 as indices 6 and 7.
bool AlphaIsOpaque(const BYTE* half) {
  const int a0 = half[0], a1 = half[1];
  uint64_t indices = 0;
  for (int i = 0; i < 6; ++i) indices |= static_cast<uint64_t>(half[2 + i]) << (8 * i);
  if (a0 == 255 && a1 == 255) {
    // Every index reads 255 but 6, which reads 0: test all sixteen fields for 110 at once.
    constexpr uint64_t kLowBits = 0x249249249249ull;
    return ((indices >> 2) & (indices >> 1) & ~indices & kLowBits) == 0;
  }
  for (int t = 0; t < 16; ++t) {
    const int index = static_cast<int>((indices >> (3 * t)) & 7);
    int alpha;
    if (index == 0) alpha = a0;
    else if (index == 1) alpha = a1;
    else if (a0 > a1) alpha = ((8 - index) * a0 + (index - 1) * a1) / 7;
    else if (index == 6) alpha = 0;
    else if (index == 7) alpha = 255;
    else alpha = ((6 - index) * a0 + (index - 1) * a1) / 5;
    if (alpha != 255) return false;
  }
  return true;
}

struct ColourHalf {
  uint16_t c0, c1;
  uint32_t indices;
};

ColourHalf ColoursOf(const BYTE* block) {
  ColourHalf h;
  memcpy(&h.c0, block + 8, 2);
  memcpy(&h.c1, block + 10, 2);
  memcpy(&h.indices, block + 12, 4);
  return h;
}

}  // namespace

bool Dxt1ReadsLikeDxt5(const BYTE* blocks, size_t bytes) {
  for (size_t b = 0; b + kDxt5Block <= bytes; b += kDxt5Block) {
    const ColourHalf h = ColoursOf(blocks + b);
    if (h.c0 < h.c1 || !AlphaIsOpaque(blocks + b)) return false;
  }
  return true;
}

std::vector<BYTE> Dxt5ColoursAsDxt1(const BYTE* blocks, size_t bytes) {
  std::vector<BYTE> out(bytes / kDxt5Block * kDxt1Block);
  for (size_t b = 0; b < bytes / kDxt5Block; ++b) {
    ColourHalf h = ColoursOf(blocks + b * kDxt5Block);
    // Equal end points make every DXT5 index colour 0; DXT1 would read index 3 as black.
    if (h.c0 == h.c1) h.indices = 0;
    BYTE* o = out.data() + b * kDxt1Block;
    memcpy(o, &h.c0, 2);
    memcpy(o + 2, &h.c1, 2);
    memcpy(o + 4, &h.indices, 4);
  }
  return out;
}

}  // namespace d3d8
