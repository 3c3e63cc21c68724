// Pixel work behind the D3DX texture loader: resampling an ARGB image, halving it for the next
// mip level, and packing ARGB rows (or compressing them into 4 x 4 blocks) into the Direct3D 8
// texture formats the loader writes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <windows.h>

#include <d3d8.h>

namespace d3dx8 {

enum class ResampleFilter {
  None,   // no scaling: copy the overlap, the rest is transparent black
  Point,  // nearest source pixel
  Smooth  // area average when shrinking, bilinear when enlarging (D3DX's linear/triangle/box)
};

// Writes a dstWidth x dstHeight image made from the srcWidth x srcHeight one.
void ResampleImage(const uint32_t* src, uint32_t srcWidth, uint32_t srcHeight, uint32_t* dst,
                   uint32_t dstWidth, uint32_t dstHeight, ResampleFilter filter);

// Next mip level: max(1, w/2) x max(1, h/2), each pixel the average of its 2x2 (or 2x1) parents.
void HalveImage(const uint32_t* src, uint32_t width, uint32_t height, uint32_t* dst);
// HalveImage's output rows [first, end) only (clipped to the output's height).
void HalveRows(const uint32_t* src, uint32_t width, uint32_t height, uint32_t* dst, uint32_t first, uint32_t end);

// True for the formats PackRow or PackBlocks can write.
bool CanPackFormat(D3DFORMAT format);
// Bytes per pixel of a packable format.
uint32_t PackedPixelBytes(D3DFORMAT format);
// Converts `count` ARGB pixels to `format`, rounding each channel to its nearest value.
void PackRow(const uint32_t* argb, uint32_t count, D3DFORMAT format, void* out);

// The S3TC formats PackBlocks writes: DXT1 (opaque), DXT3, DXT5.
bool IsBlockFormat(D3DFORMAT format);
// A width x height ARGB image and where its rows of 4 x 4 blocks go, `pitch` bytes apart.
struct BlockImage {
  const uint32_t* argb;
  uint32_t width, height;
  void* out;
  uint32_t pitch;
};
// Compresses the block rows [first, end) of a chain of images (a texture's levels, say), its
// rows counted image after image.
void PackChainRows(const BlockImage* images, size_t count, D3DFORMAT format, size_t first, size_t end);
// Compresses each image of a chain into its blocks (on two threads where that pays,
// d3dx8_block_pipeline.h).
void PackBlocks(const BlockImage* images, size_t count, D3DFORMAT format);
void PackBlocks(const uint32_t* argb, uint32_t width, uint32_t height, D3DFORMAT format, void* out, uint32_t pitch);

}  // namespace d3dx8
