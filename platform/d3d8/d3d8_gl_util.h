// Small helpers the device's source files share: colour and matrix conversion, shader
// compilation.
#pragma once

#include <epoxy/gl.h>

#include <string>

#include "d3d8types.h"

namespace d3d8 {

// D3DCOLOR (ARGB) to r, g, b, a in 0..1.
inline void ColorToVec(D3DCOLOR c, float out[4]) {
  out[0] = ((c >> 16) & 0xFF) / 255.f;
  out[1] = ((c >> 8) & 0xFF) / 255.f;
  out[2] = (c & 0xFF) / 255.f;
  out[3] = ((c >> 24) & 0xFF) / 255.f;
}

// a · b for row-vector matrices, the Direct3D order.
inline D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

// A compiled shader stage, or 0 with the log written through SDL_Log.
GLuint CompileStage(GLenum stage, const std::string& source);

}  // namespace d3d8
