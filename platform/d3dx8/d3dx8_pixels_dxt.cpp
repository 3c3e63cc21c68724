// Compression into the S3TC formats with stb_dxt's encoder. Each 4 x 4 block takes the pixels
// it covers; a block past the image's right or bottom edge repeats the last column or row.
// DXT1 is written opaque (no transparent index): the loader compresses opaque images into it.
#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "d3dx8_pixels.h"

#define STB_DXT_IMPLEMENTATION
#define STBDDEF static
#include <stb_dxt.h>

namespace d3dx8 {
namespace {

// The block at (bx, by) as 16 pixels of R, G, B, A bytes, the order the encoder reads.
void GatherBlock(const uint32_t* argb, uint32_t width, uint32_t height, uint32_t bx, uint32_t by,
                 unsigned char rgba[64]) {
  for (uint32_t y = 0; y < 4; ++y) {
    const uint32_t sy = by * 4 + y < height ? by * 4 + y : height - 1;
    for (uint32_t x = 0; x < 4; ++x) {
      const uint32_t sx = bx * 4 + x < width ? bx * 4 + x : width - 1;
      const uint32_t p = argb[static_cast<size_t>(sy) * width + sx];
      unsigned char* out = &rgba[4 * (4 * y + x)];
      out[0] = static_cast<unsigned char>(p >> 16);
      out[1] = static_cast<unsigned char>(p >> 8);
      out[2] = static_cast<unsigned char>(p);
      out[3] = static_cast<unsigned char>(p >> 24);
    }
  }
}

// DXT3's alpha: four bits a pixel, rounded, first pixel in the low nibble.
void ExplicitAlpha(const unsigned char rgba[64], unsigned char out[8]) {
  memset(out, 0, 8);
  for (int i = 0; i < 16; ++i) {
    const unsigned a4 = (rgba[4 * i + 3] * 15u + 127u) / 255u;
    out[i / 2] = static_cast<unsigned char>(out[i / 2] | (a4 << (4 * (i & 1))));
  }
}

bool UniformAlpha(const unsigned char rgba[64]) {
  for (int i = 1; i < 16; ++i)
    if (rgba[4 * i + 3] != rgba[3]) return false;
  return true;
}

}  // namespace

bool IsBlockFormat(D3DFORMAT format) {
  return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
}

namespace {

void PackBlockRows(const uint32_t* argb, uint32_t width, uint32_t height, D3DFORMAT format, void* out,
                   uint32_t pitch, uint32_t firstRow, uint32_t endRow) {
  const uint32_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
  unsigned char rgba[64];
  for (uint32_t by = firstRow; by < endRow; ++by) {
    unsigned char* row = static_cast<unsigned char*>(out) + static_cast<size_t>(by) * pitch;
    for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
      GatherBlock(argb, width, height, bx, by, rgba);
      unsigned char* block = row + static_cast<size_t>(bx) * blockBytes;
      if (format == D3DFMT_DXT5 && UniformAlpha(rgba)) {
        // Opaque images (every JPEG) have one alpha per block: both end points, index 0.
        memset(block, 0, 8);
        block[0] = block[1] = rgba[3];
        stb_compress_dxt_block(block + 8, rgba, 0, STB_DXT_NORMAL);
      } else if (format == D3DFMT_DXT5) {
        stb_compress_dxt_block(block, rgba, 1, STB_DXT_NORMAL);
      } else if (format == D3DFMT_DXT3) {
        ExplicitAlpha(rgba, block);
        stb_compress_dxt_block(block + 8, rgba, 0, STB_DXT_NORMAL);
      } else {
        stb_compress_dxt_block(block, rgba, 0, STB_DXT_NORMAL);  // opaque: no transparent index
      }
    }
  }
}

}  // namespace

// Encoding is most of a compressed texture's loading time: a large image is split between up to
// four threads, as many as the machine has cores.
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
