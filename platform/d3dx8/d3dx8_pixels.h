// Pixel work behind the D3DX texture loader: resampling an ARGB image, halving it for the next
// mip level, and packing ARGB rows into the Direct3D 8 texture formats the loader writes.
#pragma once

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

// True for the formats PackRow can write.
bool CanPackFormat(D3DFORMAT format);
// Bytes per pixel of a packable format.
uint32_t PackedPixelBytes(D3DFORMAT format);
// Converts `count` ARGB pixels to `format`, rounding each channel to its nearest value.
void PackRow(const uint32_t* argb, uint32_t count, D3DFORMAT format, void* out);

}  // namespace d3dx8
