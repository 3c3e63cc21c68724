// Compression into the S3TC formats with a real-time range-fit encoder. Each 4 x 4 block takes
// the pixels it covers; a block past the image's right or bottom edge repeats the last column or
// row. Colour: the block's bounding box, its diagonal chosen by how the channels vary together and
// inset a little, then one least-squares pass over the end points; indices by projection onto the
// end points' axis. DXT1 is written opaque (no transparent index): the loader compresses opaque
// images into it. DXT5's alpha spans the block's exact extremes, so cut-outs keep 0 and 255.
#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "d3dx8_pixels.h"

namespace d3dx8 {
namespace {

struct Rgb {
  int r, g, b;
};

// A block's colours channel by channel, which lets the compiler work on several pixels at once.
struct ColourBlock {
  int r[16], g[16], b[16];
};

// The block at (bx, by): its 16 ARGB pixels, row by row.
void GatherBlock(const uint32_t* argb, uint32_t width, uint32_t height, uint32_t bx, uint32_t by, uint32_t px[16]) {
  for (uint32_t y = 0; y < 4; ++y) {
    const uint32_t sy = by * 4 + y < height ? by * 4 + y : height - 1;
    const uint32_t* row = argb + static_cast<size_t>(sy) * width;
    for (uint32_t x = 0; x < 4; ++x) px[4 * y + x] = row[bx * 4 + x < width ? bx * 4 + x : width - 1];
  }
}

uint16_t Pack565(Rgb c) {
  return static_cast<uint16_t>((c.r * 31 + 127) / 255 << 11 | (c.g * 63 + 127) / 255 << 5 | (c.b * 31 + 127) / 255);
}

// A 565 colour as decoders widen it.
Rgb Expand565(uint16_t c) {
  const int r = c >> 11, g = (c >> 5) & 63, b = c & 31;
  return {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
}

// For each pixel the nearest of the four palette steps from `low` (0) to `high` (3).
void ProjectOntoAxis(const ColourBlock& px, Rgb low, Rgb high, int step[16]) {
  const int dr = high.r - low.r, dg = high.g - low.g, db = high.b - low.b;
  const int axis = dr * dr + dg * dg + db * db;
  // Rounding to thirds of the axis without a division: the midpoints between steps lie at 1/6,
  // 3/6 and 5/6 of it. An axis of length 0 puts every pixel on step 0.
  const int origin = low.r * dr + low.g * dg + low.b * db;
  const int first = axis > 0 ? axis : 1, second = 3 * first, third = 5 * first;
  for (int i = 0; i < 16; ++i) {
    const int t6 = 6 * (px.r[i] * dr + px.g[i] * dg + px.b[i] * db - origin);
    step[i] = (t6 >= first) + (t6 >= second) + (t6 >= third);
  }
}

// The end points that best reproduce the pixels for the given steps, in the least-squares sense;
// false where every pixel sits on one step and the system has no single answer.
bool FitEndPoints(const ColourBlock& px, const int step[16], Rgb& low, Rgb& high) {
  int aa = 0, bb = 0, ab = 0;
  int hr = 0, hg = 0, hb = 0, lr = 0, lg = 0, lb = 0;
  for (int i = 0; i < 16; ++i) {
    const int h = step[i], l = 3 - step[i];
    aa += h * h, bb += l * l, ab += h * l;
    hr += h * px.r[i], hg += h * px.g[i], hb += h * px.b[i];
    lr += l * px.r[i], lg += l * px.g[i], lb += l * px.b[i];
  }
  const int det = aa * bb - ab * ab;
  if (det == 0) return false;
  const float scale = 3.0f / static_cast<float>(det);
  const auto solve = [&](int hSum, int lSum, int& hOut, int& lOut) {
    hOut = std::clamp(static_cast<int>(static_cast<float>(bb * hSum - ab * lSum) * scale + 0.5f), 0, 255);
    lOut = std::clamp(static_cast<int>(static_cast<float>(aa * lSum - ab * hSum) * scale + 0.5f), 0, 255);
  };
  solve(hr, lr, high.r, low.r);
  solve(hg, lg, high.g, low.g);
  solve(hb, lb, high.b, low.b);
  return true;
}

int Min16(const int v[16]) {
  int m = v[0];
  for (int i = 1; i < 16; ++i) m = std::min(m, v[i]);
  return m;
}

int Max16(const int v[16]) {
  int m = v[0];
  for (int i = 1; i < 16; ++i) m = std::max(m, v[i]);
  return m;
}

// Whether channel `v` rises (true) or falls as `lead` rises, about their centres.
bool RisesWith(const int lead[16], int leadCentre, const int v[16], int centre) {
  int together = 0;
  for (int i = 0; i < 16; ++i) together += (lead[i] - leadCentre) * (v[i] - centre);
  return together >= 0;
}

// The bounding box's corners on the diagonal the colours lie along, pulled in by 1/16 of the
// range so that end points sit nearer the pixels' mass than the outliers.
void BoundingEndPoints(const ColourBlock& px, Rgb& low, Rgb& high) {
  low = {Min16(px.r), Min16(px.g), Min16(px.b)};
  high = {Max16(px.r), Max16(px.g), Max16(px.b)};
  const int* channel[3] = {px.r, px.g, px.b};
  int* lows[3] = {&low.r, &low.g, &low.b};
  int* highs[3] = {&high.r, &high.g, &high.b};
  int lead = 0;
  for (int c = 1; c < 3; ++c)
    if (*highs[c] - *lows[c] > *highs[lead] - *lows[lead]) lead = c;
  const int leadCentre = (*highs[lead] + *lows[lead]) / 2;
  for (int c = 0; c < 3; ++c) {
    const bool rises = RisesWith(channel[lead], leadCentre, channel[c], (*highs[c] + *lows[c]) / 2);
    const int inset = (*highs[c] - *lows[c]) >> 4;
    *lows[c] += inset, *highs[c] -= inset;
    if (!rises) std::swap(*lows[c], *highs[c]);
  }
}

void EncodeColour(const uint32_t argb[16], unsigned char out[8]) {
  ColourBlock px;
  for (int i = 0; i < 16; ++i) {
    px.r[i] = static_cast<int>(argb[i] >> 16 & 0xFF);
    px.g[i] = static_cast<int>(argb[i] >> 8 & 0xFF);
    px.b[i] = static_cast<int>(argb[i] & 0xFF);
  }
  Rgb low, high;
  BoundingEndPoints(px, low, high);
  uint16_t low565 = Pack565(low), high565 = Pack565(high);
  int step[16];
  ProjectOntoAxis(px, Expand565(low565), Expand565(high565), step);
  if (FitEndPoints(px, step, low, high)) {
    low565 = Pack565(low), high565 = Pack565(high);
    ProjectOntoAxis(px, Expand565(low565), Expand565(high565), step);
  }
  // Four-colour blocks need the first end point above the second.
  if (high565 < low565) {
    std::swap(high565, low565);
    for (int& s : step) s = 3 - s;
  }
  static constexpr uint32_t kIndexOfStep[4] = {1, 3, 2, 0};
  uint32_t indices = 0;
  if (high565 != low565)
    for (int i = 0; i < 16; ++i) indices |= kIndexOfStep[step[i]] << (2 * i);
  const unsigned char bytes[8] = {
      static_cast<unsigned char>(high565), static_cast<unsigned char>(high565 >> 8),
      static_cast<unsigned char>(low565),  static_cast<unsigned char>(low565 >> 8),
      static_cast<unsigned char>(indices), static_cast<unsigned char>(indices >> 8),
      static_cast<unsigned char>(indices >> 16), static_cast<unsigned char>(indices >> 24)};
  memcpy(out, bytes, 8);
}

// DXT5's alpha: the block's highest and lowest alpha with the six steps between them.
void InterpolatedAlpha(const uint32_t argb[16], unsigned char out[8]) {
  int low = 255, high = 0;
  for (int i = 0; i < 16; ++i) {
    const int a = static_cast<int>(argb[i] >> 24);
    low = std::min(low, a), high = std::max(high, a);
  }
  memset(out, 0, 8);
  out[0] = static_cast<unsigned char>(high);
  out[1] = static_cast<unsigned char>(low);
  if (high == low) return;
  const float stepsPerUnit = 7.0f / static_cast<float>(high - low);
  uint64_t indices = 0;
  for (int i = 0; i < 16; ++i) {
    // 0 at the lowest alpha .. 7 at the highest
    const int step = static_cast<int>(static_cast<float>(static_cast<int>(argb[i] >> 24) - low) * stepsPerUnit + 0.5f);
    const uint64_t index = step == 7 ? 0 : step == 0 ? 1 : static_cast<uint64_t>(8 - step);
    indices |= index << (3 * i);
  }
  for (int i = 0; i < 6; ++i) out[2 + i] = static_cast<unsigned char>(indices >> (8 * i));
}

// DXT3's alpha: four bits a pixel, rounded, first pixel in the low nibble.
void ExplicitAlpha(const uint32_t argb[16], unsigned char out[8]) {
  memset(out, 0, 8);
  for (int i = 0; i < 16; ++i) {
    const unsigned a4 = ((argb[i] >> 24) * 15u + 127u) / 255u;
    out[i / 2] = static_cast<unsigned char>(out[i / 2] | (a4 << (4 * (i & 1))));
  }
}

void PackBlockRows(const uint32_t* argb, uint32_t width, uint32_t height, D3DFORMAT format, void* out,
                   uint32_t pitch, uint32_t firstRow, uint32_t endRow) {
  const uint32_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
  uint32_t px[16];
  for (uint32_t by = firstRow; by < endRow; ++by) {
    unsigned char* row = static_cast<unsigned char*>(out) + static_cast<size_t>(by) * pitch;
    for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
      GatherBlock(argb, width, height, bx, by, px);
      unsigned char* block = row + static_cast<size_t>(bx) * blockBytes;
      if (format == D3DFMT_DXT1) {
        EncodeColour(px, block);
        continue;
      }
      if (format == D3DFMT_DXT5)
        InterpolatedAlpha(px, block);
      else
        ExplicitAlpha(px, block);
      EncodeColour(px, block + 8);
    }
  }
}

}  // namespace

bool IsBlockFormat(D3DFORMAT format) {
  return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
}

// A large image is split between up to four threads, as many as the machine has cores.
void PackBlocks(const uint32_t* argb, uint32_t width, uint32_t height, D3DFORMAT format, void* out, uint32_t pitch) {
  const uint32_t rows = (height + 3) / 4;
  constexpr uint32_t kBlocksAThread = 1024, kMaxThreads = 4;
  const uint32_t cores = std::max(1u, std::min(kMaxThreads, std::thread::hardware_concurrency()));
  const uint32_t parts = std::min({cores, rows, std::max(1u, rows * ((width + 3) / 4) / kBlocksAThread)});
  std::vector<std::thread> helpers;
  for (uint32_t part = 1; part < parts; ++part)
    helpers.emplace_back(PackBlockRows, argb, width, height, format, out, pitch, rows * part / parts,
                         rows * (part + 1) / parts);
  PackBlockRows(argb, width, height, format, out, pitch, 0, rows / parts);
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace d3dx8
