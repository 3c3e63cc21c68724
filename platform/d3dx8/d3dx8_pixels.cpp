// Resampling, mip halving and format packing for the D3DX texture loader. Channels are kept as
// 8-bit values; every conversion rounds to nearest.
#include "d3dx8_pixels.h"

#include <string.h>

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace d3dx8 {
namespace {

// ---- Resampling -------------------------------------------------------------------------------

struct Tap {
  // Position along the axis in the source, kept below srcSize so the passes can index with it
  // unchecked.
  uint32_t index;
  float weight;
};

// For every destination position along one axis, the source samples and weights that make it.
struct AxisTaps {
  std::vector<uint32_t> first;  // first tap of destination i; taps of i end at first[i + 1]
  std::vector<Tap> taps;
};

// Both sizes must be at least 1. The weights of each destination position add up to 1, apart from
// float rounding, so flat areas keep their value.
AxisTaps BuildTaps(uint32_t srcSize, uint32_t dstSize, ResampleFilter filter) {
  AxisTaps axis;
  axis.first.reserve(dstSize + 1);
  // Source samples per destination sample: above 1 the axis shrinks, at 1 or below it is enlarged
  // or kept.
  const double scale = double(srcSize) / dstSize;
  for (uint32_t d = 0; d < dstSize; ++d) {
    axis.first.push_back(uint32_t(axis.taps.size()));
    if (filter == ResampleFilter::Point) {
      // Takes the source sample under the destination pixel's centre. Going from 4 to 2, scale is
      // 2 and the positions 1.0 and 3.0 pick samples 1 and 3.
      axis.taps.push_back({std::min(srcSize - 1, uint32_t((d + 0.5) * scale)), 1.0f});
    } else if (scale > 1.0) {
      // Area average over the source footprint [d*scale, (d+1)*scale).
      const double begin = d * scale, end = (d + 1) * scale;
      // Going from 3 to 2, scale is 1.5: destination 0 covers [0, 1.5), so sample 0 counts 1/1.5
      // and sample 1 counts 0.5/1.5. Destination 1 takes the other half of sample 1 and all of
      // sample 2.
      for (uint32_t s = uint32_t(begin); s < srcSize && s < end; ++s) {
        const double cover = std::min<double>(end, s + 1) - std::max<double>(begin, s);
        if (cover > 0) axis.taps.push_back({s, float(cover / scale)});
      }
    } else {
      // Pixel centres lie at half positions, hence the two shifts by 0.5. Going from 2 to 4, the
      // centres are -0.25, 0.25, 0.75 and 1.25; the clamp turns the outer two into 0 and 1, so the
      // edges repeat instead of reading outside the source. An axis of unchanged size lands
      // exactly on its samples and gets one tap of weight 1.
      const double centre = std::clamp((d + 0.5) * scale - 0.5, 0.0, double(srcSize - 1));
      const uint32_t s0 = uint32_t(centre);
      const uint32_t s1 = std::min(srcSize - 1, s0 + 1);
      const float t = float(centre - s0);
      axis.taps.push_back({s0, 1.0f - t});
      if (s1 != s0 && t > 0) axis.taps.push_back({s1, t});
    }
  }
  // The closing entry lets the last destination find its end at first[i + 1] like the others.
  axis.first.push_back(uint32_t(axis.taps.size()));
  return axis;
}

// Channel k is byte k of the pixel, blue lowest and alpha highest. The clamp keeps a rounding
// excess from spilling into the next channel.
uint32_t ToPixel(const float* c) {
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) out |= uint32_t(std::clamp(std::lround(c[k]), 0L, 255L)) << (8 * k);
  return out;
}

// ---- Packing ----------------------------------------------------------------------------------

uint32_t Bits(uint32_t value8, int bits) { return (value8 * ((1u << bits) - 1) + 127) / 255; }

// The Rec. 709 weights add up to 10000, so white stays 255, and 5000 rounds to nearest. Pure green
// gives (255 * 7152 + 5000) / 10000 = 182. Alpha plays no part.
uint32_t Luminance(uint32_t p) {
  const uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  return (r * 2126 + g * 7152 + b * 722 + 5000) / 10000;
}

}  // namespace

void ResampleImage(const uint32_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t* dst,
                   uint32_t dstWidth, uint32_t dstHeight, ResampleFilter filter) {
  // The copy is anchored at the top left: a 4-pixel row put into 6 leaves columns 4 and 5 at 0.
  // Equal sizes come here with any filter, as there is nothing to resample.
  if (filter == ResampleFilter::None || (srcWidth == dstWidth && srcHeight == dstHeight)) {
    for (uint32_t y = 0; y < dstHeight; ++y)
      for (uint32_t x = 0; x < dstWidth; ++x)
        dst[size_t(y) * dstWidth + x] = (x < srcWidth && y < srcHeight) ? src[size_t(y) * srcWidth + x] : 0;
    return;
  }
  const AxisTaps across = BuildTaps(srcWidth, dstWidth, filter);
  const AxisTaps down = BuildTaps(srcHeight, dstHeight, filter);
  // Horizontal pass into floating channels, then the vertical pass into pixels.
  std::vector<float> rows(size_t(srcHeight) * dstWidth * 4);
  // This pass changes only the width, so it yields srcHeight rows of dstWidth pixels. The sums
  // build on the vector's initial zeros and stay unrounded, so each channel is rounded just once,
  // in ToPixel.
  for (uint32_t y = 0; y < srcHeight; ++y) {
    for (uint32_t x = 0; x < dstWidth; ++x) {
      float* c = &rows[(size_t(y) * dstWidth + x) * 4];
      for (uint32_t t = across.first[x]; t < across.first[x + 1]; ++t) {
        const uint32_t p = src[size_t(y) * srcWidth + across.taps[t].index];
        for (int k = 0; k < 4; ++k) c[k] += float((p >> (8 * k)) & 255) * across.taps[t].weight;
      }
    }
  }
  for (uint32_t y = 0; y < dstHeight; ++y) {
    for (uint32_t x = 0; x < dstWidth; ++x) {
      float c[4] = {};
      for (uint32_t t = down.first[y]; t < down.first[y + 1]; ++t) {
        // The tap index selects a row of the intermediate image, whose column x already has the
        // destination's width.
        const float* r = &rows[(size_t(down.taps[t].index) * dstWidth + x) * 4];
        for (int k = 0; k < 4; ++k) c[k] += r[k] * down.taps[t].weight;
      }
      dst[size_t(y) * dstWidth + x] = ToPixel(c);
    }
  }
}

namespace {

// The rounded mean of four pixels, two channels at a time in 16-bit lanes (four 8-bit values
// cannot overflow a lane).
inline uint32_t Mean4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  // Adding 2 to each lane makes the shift round to nearest: 1, 2, 2, 2 sum to 7, and (7 + 2) >> 2
  // is 2. The shift also pushes the upper lane's low bits into the top of the lower lane, which
  // the final mask removes.
  const uint32_t even =
      ((a & 0x00FF00FF) + (b & 0x00FF00FF) + (c & 0x00FF00FF) + (d & 0x00FF00FF) + 0x00020002) >> 2;
  const uint32_t odd = (((a >> 8) & 0x00FF00FF) + ((b >> 8) & 0x00FF00FF) + ((c >> 8) & 0x00FF00FF) +
                        ((d >> 8) & 0x00FF00FF) + 0x00020002) >> 2;
  return (even & 0x00FF00FF) | ((odd & 0x00FF00FF) << 8);
}

}  // namespace

// Here dst is the start of the whole output image, not of the band, so calls with disjoint bands
// write disjoint rows.
void HalveRows(const uint32_t* src, uint32_t width, uint32_t height, uint32_t* dst, uint32_t first, uint32_t end) {
  // An odd last column or row is dropped: width 5 gives 2 pixels, made from columns 0 to 3.
  const uint32_t w = std::max(1u, width / 2), h = std::max(1u, height / 2);
  end = std::min(end, h);
  if (width > 1 && height > 1) {
    for (uint32_t y = first; y < end; ++y) {
      const uint32_t* top = src + size_t(2 * y) * width;
      const uint32_t* bottom = top + width;
      uint32_t* out = dst + size_t(y) * w;
      uint32_t x = 0;
#if defined(__SSE2__)
      // Two output pixels per step: channels widened to 16 bits, the 2x2 sums exact.
      const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
      // Each step reads source pixels 2x to 2x + 3 of both rows; x + 2 <= w keeps that within the
      // row.
      for (; x + 2 <= w; x += 2) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 2 * x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 2 * x));
        const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero));
        // The vertical sums of columns 0 and 2 are added to those of columns 1 and 3, leaving one
        // 2x2 sum per output pixel.
        const __m128i pairs = _mm_add_epi16(_mm_unpacklo_epi64(low, high), _mm_unpackhi_epi64(low, high));
        // The same rounding as Mean4, so a pixel's value does not depend on which loop makes it.
        const __m128i mean = _mm_srli_epi16(_mm_add_epi16(pairs, two), 2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(mean, zero));
      }
#endif
      for (; x < w; ++x) out[x] = Mean4(top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]);
    }
    return;
  }
  // A single row or column: pairs of neighbours (each counted twice keeps the rounding). A
  // column's output rows are its elements; a row is all of its one output row.
  uint32_t from = first, to = end;
  // With height 1 the output has only row 0, so the band that holds it writes all w pixels and
  // other bands write none.
  if (height == 1) from = 0, to = first < end ? w : 0;
  for (uint32_t i = from; i < to; ++i) dst[i] = Mean4(src[2 * i], src[2 * i + 1], src[2 * i], src[2 * i + 1]);
}

void HalveImage(const uint32_t* src, uint32_t width, uint32_t height, uint32_t* dst) {
  HalveRows(src, width, height, dst, 0, std::max(1u, height / 2));
}

bool CanPackFormat(D3DFORMAT format) { return PackedPixelBytes(format) != 0 || IsBlockFormat(format); }

// Zero means the format has no per-pixel packing; block formats give zero too, which is why
// CanPackFormat asks about them separately.
uint32_t PackedPixelBytes(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return 4;
    case D3DFMT_R8G8B8:
      return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8L8:
      return 2;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_A4L4:
      return 1;
    default:
      return 0;
  }
}

// The buffer must hold count * PackedPixelBytes(format) bytes. A format without a case below
// leaves it untouched.
void PackRow(const uint32_t* argb, uint32_t count, D3DFORMAT format, void* out) {
  if (format == D3DFMT_A8R8G8B8) {
    memcpy(out, argb, size_t(count) * 4);
    return;
  }
  if (format == D3DFMT_X8R8G8B8) {  // the format of every JPEG, so it has a fast path
    uint32_t* pixels = static_cast<uint32_t*>(out);
    uint32_t i = 0;
#if defined(__SSE2__)
    // The unused byte is written as 255 whatever alpha the source has.
    const __m128i opaque = _mm_set1_epi32(int32_t(0xFF000000u));
    for (; i + 4 <= count; i += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i),
                       _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(argb + i)), opaque));
#endif
    for (; i < count; ++i) pixels[i] = argb[i] | 0xFF000000u;
    return;
  }
  // Two views of the one buffer; each case uses the view that suits its pixel size.
  uint8_t* bytes = static_cast<uint8_t*>(out);
  uint16_t* words = static_cast<uint16_t*>(out);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t p = argb[i];
    const uint32_t a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
    switch (format) {
      case D3DFMT_R8G8B8:
        bytes[3 * i] = uint8_t(b);
        bytes[3 * i + 1] = uint8_t(g);
        bytes[3 * i + 2] = uint8_t(r);
        break;
      // Bits rounds where a plain shift would truncate: red 250 becomes (250 * 31 + 127) / 255 =
      // 30, while 250 >> 3 is 31. Red 255, green 128, blue 0 pack as 31, 32, 0, the word 0xFC00.
      case D3DFMT_R5G6B5: words[i] = uint16_t((Bits(r, 5) << 11) | (Bits(g, 6) << 5) | Bits(b, 5)); break;
      case D3DFMT_X1R5G5B5:
        words[i] = uint16_t(0x8000 | (Bits(r, 5) << 10) | (Bits(g, 5) << 5) | Bits(b, 5));
        break;
      case D3DFMT_A1R5G5B5:
        // One bit of alpha, split at the midpoint: 127 becomes 0 and 128 becomes 1.
        words[i] = uint16_t((a >= 128 ? 0x8000 : 0) | (Bits(r, 5) << 10) | (Bits(g, 5) << 5) | Bits(b, 5));
        break;
      case D3DFMT_A4R4G4B4:
        words[i] = uint16_t((Bits(a, 4) << 12) | (Bits(r, 4) << 8) | (Bits(g, 4) << 4) | Bits(b, 4));
        break;
      case D3DFMT_X4R4G4B4:
        words[i] = uint16_t(0xF000 | (Bits(r, 4) << 8) | (Bits(g, 4) << 4) | Bits(b, 4));
        break;
      case D3DFMT_A8R3G3B2:
        words[i] = uint16_t((a << 8) | (Bits(r, 3) << 5) | (Bits(g, 3) << 2) | Bits(b, 2));
        break;
      case D3DFMT_A8L8: words[i] = uint16_t((a << 8) | Luminance(p)); break;
      case D3DFMT_R3G3B2: bytes[i] = uint8_t((Bits(r, 3) << 5) | (Bits(g, 3) << 2) | Bits(b, 2)); break;
      case D3DFMT_A8: bytes[i] = uint8_t(a); break;
      case D3DFMT_L8: bytes[i] = uint8_t(Luminance(p)); break;
      // Luminance is rounded to 8 bits first and then to 4, below alpha in the high nibble.
      case D3DFMT_A4L4: bytes[i] = uint8_t((Bits(a, 4) << 4) | Bits(Luminance(p), 4)); break;
      default: break;
    }
  }
}

}  // namespace d3dx8
