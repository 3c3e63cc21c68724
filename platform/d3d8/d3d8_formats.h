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
};

// nullptr for a format the stand-in does not support (DXT, palettes, bump maps ...).
const FormatInfo* FindFormat(D3DFORMAT format);

// Whether the GL implementation offers a multisampled colour buffer with `samples` samples.
bool SupportsSampleCount(int samples);

}  // namespace d3d8
