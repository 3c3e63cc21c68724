// Compression into the S3TC formats with a real-time SSE2 encoder (SSE2 is the x86-64 baseline,
// so every build has it). Each 4 x 4 block is read straight from the source rows; a block past
// the image's right or bottom edge repeats the last column or row. Colour: the block's bounding
// box, its diagonal chosen by how the channels vary together and inset a little, indices by
// projection onto the end points' axis in integer arithmetic, then one least-squares pass over
// the end points for those indices. Alpha: the block's extremes, indices by compares. No block
// allocates. DXT1 is written opaque (no transparent index): the loader compresses opaque images
// into it. DXT5's alpha spans the block's exact extremes, so cut-outs keep 0 and 255.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "d3dx8_pixels.h"

namespace d3dx8 {
namespace {

// ---- Types ------------------------------------------------------------------------------------

// A block's 16 pixels, a row of four in each register: bytes B, G, R, A per pixel, as 0xAARRGGBB
// lies in memory. The colour fit also reads them widened to 16 bits, two pixels a register.
struct Block {
  __m128i row[4];
  __m128i wide[8];
};

// ---- Reading blocks ---------------------------------------------------------------------------

Block LoadBlock(const uint32_t* argb, uint32_t width, uint32_t height, uint32_t x, uint32_t y) {
  Block block;
  if (x + 4 <= width && y + 4 <= height) {
    const uint32_t* first = argb + static_cast<size_t>(y) * width + x;
    for (int r = 0; r < 4; ++r)
      block.row[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + static_cast<size_t>(r) * width));
  } else {
    alignas(16) uint32_t px[16];
    for (uint32_t r = 0; r < 4; ++r) {
      const uint32_t* row = argb + static_cast<size_t>(std::min(y + r, height - 1)) * width;
      for (uint32_t c = 0; c < 4; ++c) px[4 * r + c] = row[std::min(x + c, width - 1)];
    }
    for (int r = 0; r < 4; ++r) block.row[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(px + 4 * r));
  }
  const __m128i zero = _mm_setzero_si128();
  for (int r = 0; r < 4; ++r) {
    block.wide[2 * r] = _mm_unpacklo_epi8(block.row[r], zero);
    block.wide[2 * r + 1] = _mm_unpackhi_epi8(block.row[r], zero);
  }
  return block;
}

// The smallest and largest value of each byte over the block, in every 32-bit lane.
void ChannelExtremes(const Block& b, __m128i& low, __m128i& high) {
  low = _mm_min_epu8(_mm_min_epu8(b.row[0], b.row[1]), _mm_min_epu8(b.row[2], b.row[3]));
  high = _mm_max_epu8(_mm_max_epu8(b.row[0], b.row[1]), _mm_max_epu8(b.row[2], b.row[3]));
  low = _mm_min_epu8(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(1, 0, 3, 2)));
  high = _mm_max_epu8(high, _mm_shuffle_epi32(high, _MM_SHUFFLE(1, 0, 3, 2)));
  low = _mm_min_epu8(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(2, 3, 0, 1)));
  high = _mm_max_epu8(high, _mm_shuffle_epi32(high, _MM_SHUFFLE(2, 3, 0, 1)));
}

// Bit i set where the mask's 32-bit lane for pixel i (row r's masks in masks[r]) is set.
int PixelMask(const __m128i masks[4]) {
  return _mm_movemask_epi8(
      _mm_packs_epi16(_mm_packs_epi32(masks[0], masks[1]), _mm_packs_epi32(masks[2], masks[3])));
}

// ---- Colour -----------------------------------------------------------------------------------

// The signs of the channels' covariances Σ (x − x's centre)(y − y's centre), for the pairs
// blue·green, green·red and red·blue at bits 1, 3 and 5. Half the pixels, spread over the block,
// tell the diagonal as well as all of them. The products are rounded to 1/16 so that their sum
// fits a 16-bit lane; only the signs are wanted.
int CovarianceSigns(const Block& b, __m128i centre) {
  const __m128i half = _mm_set1_epi16(8);
  __m128i sum = _mm_setzero_si128();
  for (int pair : {0, 3, 4, 7}) {
    const __m128i centred = _mm_sub_epi16(b.wide[pair], centre);
    // Each pixel's lanes (b, g, r, a) against (g, r, b, a).
    const __m128i next = _mm_shufflehi_epi16(_mm_shufflelo_epi16(centred, _MM_SHUFFLE(3, 0, 2, 1)),
                                             _MM_SHUFFLE(3, 0, 2, 1));
    sum = _mm_add_epi16(sum, _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(centred, next), half), 4));
  }
  return _mm_movemask_epi8(_mm_add_epi16(sum, _mm_unpackhi_epi64(sum, sum)));
}

// Blocks whose widest channel spans less than this keep the bounding box's main diagonal and
// end points: the 565 rounding is most of their error, which neither the other diagonals nor a
// fit can lower. More than half the scene's blocks are this flat.
constexpr uint32_t kFittedSpan = 8;

// The bounding box's corners on the diagonal the colours lie along, pulled in by 1/16 of the
// range so that end points sit nearer the pixels' mass than the outliers. In and out: the end
// points' bytes (B, G, R in the low lane). Returns the widest channel's span.
uint32_t BoundingEndPoints(const Block& b, __m128i& low, __m128i& high) {
  const __m128i range = _mm_subs_epu8(high, low);
  const uint32_t spans = static_cast<uint32_t>(_mm_cvtsi128_si32(range));
  const uint32_t blue = spans & 0xFF, green = spans >> 8 & 0xFF, red = spans >> 16 & 0xFF;
  const uint32_t widest = std::max({blue, green, red});
  uint32_t falling = 0;
  if (widest >= kFittedSpan) {
    const int lead = red > std::max(blue, green) ? 2 : green > blue ? 1 : 0;
    const int signs = CovarianceSigns(b, _mm_unpacklo_epi8(_mm_avg_epu8(low, high), _mm_setzero_si128()));
    // Channel c falls as the lead rises where their pair's covariance is negative; the pair of
    // channels c and c + 1 (mod 3) is at bit 2c + 1.
    for (int c = 0; c < 3; ++c) {
      const int pair = (c + 1) % 3 == lead ? c : lead;
      if (c != lead && (signs >> (2 * pair + 1) & 1)) falling |= 0xFFu << (8 * c);
    }
  }
  const __m128i inset = _mm_and_si128(_mm_srli_epi16(range, 4), _mm_set1_epi8(0x0F));
  low = _mm_adds_epu8(low, inset);
  high = _mm_subs_epu8(high, inset);
  const __m128i swapped =
      _mm_and_si128(_mm_xor_si128(low, high), _mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>(falling)), 0));
  low = _mm_xor_si128(low, swapped);
  high = _mm_xor_si128(high, swapped);
  return widest;
}

// End points rounded to 565 words and the colours a decoder widens those to, as 16-bit lanes
// (low B, G, R, 0, high B, G, R, 0).
struct Quantised {
  uint32_t low565, high565;
  __m128i widened;
};

Quantised Quantise(__m128i low, __m128i high) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i channels = _mm_and_si128(_mm_unpacklo_epi8(_mm_unpacklo_epi32(low, high), zero),
                                         _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0));
  // (c · levels + 127) / 255, the division as (x + 1 + x / 256) / 256, exact for these x.
  const __m128i scaled = _mm_add_epi16(_mm_mullo_epi16(channels, _mm_setr_epi16(31, 63, 31, 0, 31, 63, 31, 0)),
                                       _mm_set1_epi16(127));
  const __m128i q =
      _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(scaled, _mm_set1_epi16(1)), _mm_srli_epi16(scaled, 8)), 8);
  // Widened as decoders do: 5 bits to q·33/4, 6 bits to q·65/16.
  const __m128i widened = _mm_mulhi_epu16(_mm_mullo_epi16(q, _mm_setr_epi16(33, 65, 33, 0, 33, 65, 33, 0)),
                                          _mm_setr_epi16(1 << 14, 1 << 12, 1 << 14, 0, 1 << 14, 1 << 12, 1 << 14, 0));
  // b + 32·g + 2048·r per end point: the madd pairs (b, g) and (r, 0), the shift adds the pairs.
  __m128i words = _mm_madd_epi16(q, _mm_setr_epi16(1, 32, 2048, 0, 1, 32, 2048, 0));
  words = _mm_add_epi32(words, _mm_srli_epi64(words, 32));
  return {static_cast<uint32_t>(_mm_cvtsi128_si32(words)),
          static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(words, words))), widened};
}

// Each pixel's nearest of the four palette steps from the low end point (0) to the high one
// (3), as three masks per row: step ≥ 1, ≥ 2 and 3. Rounding to thirds of the axis without a
// division: the midpoints between steps lie at 1/6, 3/6 and 5/6 of it, so the dot products are
// taken six times over.
struct Steps {
  __m128i atLeast[3][4];
};

Steps ProjectOntoAxis(const Block& b, __m128i widened) {
  const __m128i axis = _mm_sub_epi16(_mm_unpackhi_epi64(widened, widened), _mm_unpacklo_epi64(widened, widened));
  const __m128i weights = _mm_mullo_epi16(axis, _mm_set1_epi16(6));
  // |axis|² and 6·low·axis in every lane (the madds leave each as two halves to add).
  __m128i length = _mm_madd_epi16(axis, axis);
  length = _mm_add_epi32(length, _mm_shuffle_epi32(length, _MM_SHUFFLE(2, 3, 0, 1)));
  __m128i origin = _mm_madd_epi16(widened, weights);
  origin = _mm_shuffle_epi32(_mm_add_epi32(origin, _mm_shuffle_epi32(origin, _MM_SHUFFLE(2, 3, 0, 1))), 0);
  // cmpgt tests "above", so each threshold is one less than the step's midpoint.
  const __m128i first = _mm_sub_epi32(_mm_add_epi32(origin, length), _mm_set1_epi32(1));
  const __m128i twice = _mm_slli_epi32(length, 1);
  const __m128i thresholds[3] = {first, _mm_add_epi32(first, twice), _mm_add_epi32(_mm_add_epi32(first, twice), twice)};
  Steps steps;
  for (int r = 0; r < 4; ++r) {
    // Per pixel pair the madd gives (b·db + g·dg, r·dr); the shuffles add each pixel's two halves.
    const __m128 left = _mm_castsi128_ps(_mm_madd_epi16(b.wide[2 * r], weights));
    const __m128 right = _mm_castsi128_ps(_mm_madd_epi16(b.wide[2 * r + 1], weights));
    const __m128i dots = _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(left, right, _MM_SHUFFLE(2, 0, 2, 0))),
                                       _mm_castps_si128(_mm_shuffle_ps(left, right, _MM_SHUFFLE(3, 1, 3, 1))));
    for (int k = 0; k < 3; ++k) steps.atLeast[k][r] = _mm_cmpgt_epi32(dots, thresholds[k]);
  }
  return steps;
}

// The 16 bits of `x` spread to the even bits of the result.
uint32_t SpreadBits(uint32_t x) {
  x = (x | x << 8) & 0x00FF00FFu;
  x = (x | x << 4) & 0x0F0F0F0Fu;
  x = (x | x << 2) & 0x33333333u;
  return (x | x << 1) & 0x55555555u;
}

// The 2-bit indices with `high` as colour 0 and `low` as colour 1: step 3 is index 0, step 0 is
// 1, step 2 (nearer high) is 2 and step 1 is 3. So the high bit is "step 1 or 2" and the low bit
// "step below 2".
uint32_t ColourIndices(const Steps& s) {
  __m128i upper[4], lower[4];
  for (int r = 0; r < 4; ++r) {
    upper[r] = _mm_xor_si128(s.atLeast[0][r], s.atLeast[2][r]);
    lower[r] = s.atLeast[1][r];
  }
  const uint32_t below2 = ~static_cast<uint32_t>(PixelMask(lower)) & 0xFFFF;
  return SpreadBits(static_cast<uint32_t>(PixelMask(upper))) << 1 | SpreadBits(below2);
}

// How many bits each 16-bit field of `x` has set, field by field (no popcount before SSE4.2).
uint64_t CountBitsPerField(uint64_t x) {
  x -= x >> 1 & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + (x >> 2 & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return (x + (x >> 8)) & 0x00FF00FF00FF00FFu;
}

// The end points that best reproduce the pixels for the given steps, in the least-squares sense;
// false where every pixel sits on one step and the system has no single answer. With h = step
// and l = 3 − step, the sums Σh², Σl², Σhl come from how many pixels reach each step, and Σl·p
// from Σh·p and Σp.
bool FitEndPoints(const Block& b, const Steps& s, __m128i& low, __m128i& high) {
  const uint64_t reach = CountBitsPerField(static_cast<uint64_t>(PixelMask(s.atLeast[0])) |
                                           static_cast<uint64_t>(PixelMask(s.atLeast[1])) << 16 |
                                           static_cast<uint64_t>(PixelMask(s.atLeast[2])) << 32);
  const int reach1 = static_cast<int>(reach & 0xFF), reach2 = static_cast<int>(reach >> 16 & 0xFF),
            reach3 = static_cast<int>(reach >> 32 & 0xFF);
  const int hSum = reach1 + reach2 + reach3, hh = reach1 + 3 * reach2 + 5 * reach3;
  const int aa = hh, bb = 144 - 6 * hSum + hh, ab = 3 * hSum - hh;
  const int det = aa * bb - ab * ab;
  if (det == 0) return false;
  // Σ step·channel and Σ channel in 16-bit lanes: at most 16 · 3 · 255, which fits.
  const __m128i zero = _mm_setzero_si128();
  __m128i weighted = zero, plain = zero;
  for (int r = 0; r < 4; ++r) {
    // Summed as 16-bit lanes, a pixel's three all-ones masks give its step in both halves.
    const __m128i step = _mm_sub_epi16(
        zero, _mm_add_epi16(_mm_add_epi16(s.atLeast[0][r], s.atLeast[1][r]), s.atLeast[2][r]));
    const __m128i first = b.wide[2 * r], second = b.wide[2 * r + 1];
    weighted = _mm_add_epi16(weighted, _mm_mullo_epi16(first, _mm_unpacklo_epi32(step, step)));
    weighted = _mm_add_epi16(weighted, _mm_mullo_epi16(second, _mm_unpackhi_epi32(step, step)));
    plain = _mm_add_epi16(plain, _mm_add_epi16(first, second));
  }
  weighted = _mm_add_epi16(weighted, _mm_unpackhi_epi64(weighted, weighted));
  plain = _mm_add_epi16(plain, _mm_unpackhi_epi64(plain, plain));
  const __m128 h = _mm_cvtepi32_ps(_mm_unpacklo_epi16(weighted, zero));
  const __m128 l = _mm_cvtepi32_ps(
      _mm_unpacklo_epi16(_mm_sub_epi16(_mm_mullo_epi16(plain, _mm_set1_epi16(3)), weighted), zero));
  const __m128 scale = _mm_set1_ps(3.0f / static_cast<float>(det));
  const __m128 fa = _mm_set1_ps(static_cast<float>(aa)), fb = _mm_set1_ps(static_cast<float>(bb)),
               fab = _mm_set1_ps(static_cast<float>(ab));
  const __m128i highs = _mm_cvtps_epi32(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(fb, h), _mm_mul_ps(fab, l)), scale));
  const __m128i lows = _mm_cvtps_epi32(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(fa, l), _mm_mul_ps(fab, h)), scale));
  // The packs clamp to 0..255 on the way back to bytes.
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(lows, highs), zero);
  low = bytes;
  high = _mm_shuffle_epi32(bytes, _MM_SHUFFLE(1, 1, 1, 1));
  return true;
}

void EncodeColour(const Block& b, __m128i low, __m128i high, unsigned char out[8]) {
  const uint32_t span = BoundingEndPoints(b, low, high);
  Quantised ends = Quantise(low, high);
  const Steps steps = ProjectOntoAxis(b, ends.widened);
  // The fitted end points are the best for these steps, so the steps stay: projecting again
  // would cost a third of the encoder's time for a quarter of a dB on the scene's pictures.
  if (span >= kFittedSpan && FitEndPoints(b, steps, low, high)) ends = Quantise(low, high);
  uint32_t indices = ColourIndices(steps);
  uint32_t low565 = ends.low565, high565 = ends.high565;
  // Four-colour blocks need the first end point above the second; swapping them swaps indices 0
  // with 1 and 2 with 3. Which way a block goes follows its pixels, so no branch decides it.
  const uint32_t reversed = 0u - static_cast<uint32_t>(high565 < low565);
  const uint32_t both = (low565 ^ high565) & reversed;
  low565 ^= both, high565 ^= both;
  indices ^= 0x55555555u & reversed;
  indices &= 0u - static_cast<uint32_t>(high565 != low565);  // one colour: every pixel takes it
  const uint64_t block = high565 | low565 << 16 | static_cast<uint64_t>(indices) << 32;
  memcpy(out, &block, 8);
}

// ---- Alpha ------------------------------------------------------------------------------------

// DXT5's alpha: the block's highest and lowest alpha with the six steps between them. A pixel's
// step, 0 at the lowest alpha .. 7 at the highest, rounds 7·(a − low)/range: it counts the
// midpoints (2k − 1)/14 of the range it reaches.
void InterpolatedAlpha(const Block& b, __m128i lowBytes, __m128i highBytes, unsigned char out[8]) {
  const int low = static_cast<int>(static_cast<uint32_t>(_mm_cvtsi128_si32(lowBytes)) >> 24);
  const int high = static_cast<int>(static_cast<uint32_t>(_mm_cvtsi128_si32(highBytes)) >> 24);
  memset(out, 0, 8);
  out[0] = static_cast<unsigned char>(high);
  out[1] = static_cast<unsigned char>(low);
  if (high == low) return;
  const int range = high - low;
  const __m128i base = _mm_set1_epi16(static_cast<int16_t>(low)), fourteen = _mm_set1_epi16(14);
  __m128i index[2];
  for (int half = 0; half < 2; ++half) {
    const __m128i alpha = _mm_packs_epi32(_mm_srli_epi32(b.row[2 * half], 24), _mm_srli_epi32(b.row[2 * half + 1], 24));
    const __m128i scaled = _mm_mullo_epi16(_mm_sub_epi16(alpha, base), fourteen);
    __m128i step = _mm_setzero_si128();
    for (int k = 1; k <= 7; ++k)
      step = _mm_sub_epi16(
          step, _mm_cmpgt_epi16(scaled, _mm_set1_epi16(static_cast<int16_t>((2 * k - 1) * range - 1))));
    // Index 0 is the highest alpha, 1 the lowest, 2..7 the steps down from the highest: (8 − step)
    // mod 8 is right for steps 1..6 and gives 1 and 0 for steps 7 and 0, which trade places.
    __m128i i = _mm_and_si128(_mm_sub_epi16(_mm_set1_epi16(8), step), _mm_set1_epi16(7));
    i = _mm_xor_si128(i, _mm_and_si128(_mm_cmplt_epi16(i, _mm_set1_epi16(2)), _mm_set1_epi16(1)));
    index[half] = i;
  }
  // Sixteen 3-bit indices, pixel 0 lowest: pairs merged into 6 bits, then 12, then 24 per half.
  __m128i packed = _mm_packus_epi16(index[0], index[1]);
  packed = _mm_and_si128(_mm_or_si128(packed, _mm_srli_epi16(packed, 5)), _mm_set1_epi16(0x3F));
  packed = _mm_and_si128(_mm_or_si128(packed, _mm_srli_epi32(packed, 10)), _mm_set1_epi32(0xFFF));
  packed = _mm_and_si128(_mm_or_si128(packed, _mm_srli_epi64(packed, 20)), _mm_set1_epi64x(0xFFFFFF));
  alignas(16) uint64_t halves[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(halves), packed);
  const uint64_t indices = halves[0] | halves[1] << 24;
  for (int i = 0; i < 6; ++i) out[2 + i] = static_cast<unsigned char>(indices >> (8 * i));
}

// DXT3's alpha: four bits a pixel, rounded, first pixel in the low nibble.
void ExplicitAlpha(const Block& b, unsigned char out[8]) {
  alignas(16) uint32_t argb[16];
  for (int r = 0; r < 4; ++r) _mm_store_si128(reinterpret_cast<__m128i*>(argb + 4 * r), b.row[r]);
  memset(out, 0, 8);
  for (int i = 0; i < 16; ++i) {
    const unsigned a4 = ((argb[i] >> 24) * 15u + 127u) / 255u;
    out[i / 2] = static_cast<unsigned char>(out[i / 2] | (a4 << (4 * (i & 1))));
  }
}

// ---- Images -----------------------------------------------------------------------------------

void PackBlockRows(const uint32_t* argb, uint32_t width, uint32_t height, D3DFORMAT format, void* out,
                   uint32_t pitch, uint32_t firstRow, uint32_t endRow) {
  const uint32_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
  for (uint32_t by = firstRow; by < endRow; ++by) {
    unsigned char* block = static_cast<unsigned char*>(out) + static_cast<size_t>(by) * pitch;
    for (uint32_t x = 0; x < width; x += 4, block += blockBytes) {
      const Block pixels = LoadBlock(argb, width, height, x, 4 * by);
      __m128i low, high;
      ChannelExtremes(pixels, low, high);
      if (format == D3DFMT_DXT1) {
        EncodeColour(pixels, low, high, block);
        continue;
      }
      if (format == D3DFMT_DXT5)
        InterpolatedAlpha(pixels, low, high, block);
      else
        ExplicitAlpha(pixels, block);
      EncodeColour(pixels, low, high, block + 8);
    }
  }
}

}  // namespace

// ---- Functions --------------------------------------------------------------------------------

bool IsBlockFormat(D3DFORMAT format) {
  return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
}

void PackChainRows(const BlockImage* images, size_t count, D3DFORMAT format, size_t first, size_t end) {
  size_t start = 0;
  for (size_t i = 0; i < count && start < end; ++i) {
    const BlockImage& image = images[i];
    const size_t rows = (image.height + 3) / 4;
    const size_t from = std::max(first, start), to = std::min(end, start + rows);
    if (from < to)
      PackBlockRows(image.argb, image.width, image.height, format, image.out, image.pitch,
                    static_cast<uint32_t>(from - start), static_cast<uint32_t>(to - start));
    start += rows;
  }
}

}  // namespace d3dx8
