// Opaque DXT5 levels handed to GL as DXT1: the alpha halves are read to prove every texel 255,
// the colour halves are copied over as they stand.
#include "d3d8_s3tc.h"

#include <cstdint>
#include <cstring>

namespace d3d8 {
namespace {

constexpr size_t kDxt5Block = 16, kDxt1Block = 8;

// A DXT5 alpha half, two end points and sixteen 3-bit indices in its eight bytes (little-endian
// as stored): eight interpolated values when the first end point is the greater, otherwise six
// with 0 and 255 as indices 6 and 7.
bool AlphaIsOpaque(uint64_t half) {
  const int a0 = static_cast<int>(half & 0xFF), a1 = static_cast<int>(half >> 8 & 0xFF);
  const uint64_t indices = half >> 16;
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

}  // namespace

// One pass: each block is judged and converted while its sixteen bytes are at hand.
bool Dxt5ColoursAsDxt1(const BYTE* blocks, size_t bytes, std::vector<BYTE>* out) {
  const size_t count = bytes / kDxt5Block;
  out->resize(count * kDxt1Block);
  BYTE* o = out->data();
  for (size_t b = 0; b < count; ++b, blocks += kDxt5Block, o += kDxt1Block) {
    uint64_t alpha, colour;
    memcpy(&alpha, blocks, 8);
    memcpy(&colour, blocks + 8, 8);
    const uint32_t c0 = static_cast<uint32_t>(colour & 0xFFFF), c1 = static_cast<uint32_t>(colour >> 16 & 0xFFFF);
    if (c0 < c1 || !AlphaIsOpaque(alpha)) return false;
    // Equal end points make every DXT5 index colour 0; DXT1 would read index 3 as black.
    if (c0 == c1) colour &= 0xFFFFFFFFu;
    memcpy(o, &colour, 8);
  }
  return true;
}

}  // namespace d3d8
