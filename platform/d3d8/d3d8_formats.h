// Pixel formats of the stand-in: each Direct3D format it supports with its size in memory and
// the GL upload that reproduces Direct3D's reading of it (channel order, implied alpha).
#pragma once

#include <epoxy/gl.h>

#include "d3d8types.h"

namespace d3d8 {

struct FormatInfo {
  D3DFORMAT format;
  UINT bytesPerPixel;
  bool renderable;  // usable as a render target or back buffer
  bool depth;       // a depth-stencil format
  GLenum internalFormat;
  GLenum uploadFormat;
  GLenum uploadType;
  GLint swizzle[4];  // how texture sampling reads the stored channels
  UINT blockBytes = 0;  // S3TC: bytes of one 4 x 4 block (bytesPerPixel is 0); 0 for other formats
};

// nullptr for a format the stand-in does not support (DXT2 and DXT4, palettes, bump maps ...;
// DXT1, DXT3 and DXT5 when GL lacks S3TC).
const FormatInfo* FindFormat(D3DFORMAT format);

// Memory layout as Direct3D 8 defines it: rows of pixels, or for a compressed format rows of
// 4 x 4 blocks (a pitch is the bytes of one row of blocks).
inline UINT RowPitch(const FormatInfo& f, UINT width) {
  return f.blockBytes ? (width + 3) / 4 * f.blockBytes : width * f.bytesPerPixel;
}
inline UINT RowCount(const FormatInfo& f, UINT height) { return f.blockBytes ? (height + 3) / 4 : height; }
inline UINT ImageBytes(const FormatInfo& f, UINT width, UINT height) {
  return RowPitch(f, width) * RowCount(f, height);
}
// Where pixel (x, y) starts; for a compressed format the block that holds it.
inline size_t PixelOffset(const FormatInfo& f, UINT pitch, LONG x, LONG y) {
  if (f.blockBytes) return static_cast<size_t>(y / 4) * pitch + static_cast<size_t>(x / 4) * f.blockBytes;
  return static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * f.bytesPerPixel;
}
// A compressed format is locked and copied in whole blocks: each edge of `r` on a multiple of
// four or on the image's edge.
inline bool BlockAligned(const FormatInfo& f, const RECT& r, UINT width, UINT height) {
  if (!f.blockBytes) return true;
  auto edge = [](LONG v, UINT end) { return v % 4 == 0 || v == static_cast<LONG>(end); };
  return edge(r.left, width) && edge(r.top, height) && edge(r.right, width) && edge(r.bottom, height);
}

// Whether the GL implementation offers a multisampled colour buffer with `samples` samples.
bool SupportsSampleCount(int samples);

}  // namespace d3d8
