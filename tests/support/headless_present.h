// Presentation parameters of a device without a window (the stand-in then renders through EGL
// with no display), as the tests and benchmarks create one.
#pragma once

#include <d3d8.h>

inline D3DPRESENT_PARAMETERS HeadlessPresentParameters(UINT width, UINT height, D3DFORMAT depthFormat = D3DFMT_D16) {
  D3DPRESENT_PARAMETERS p = {};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = depthFormat;
  return p;
}
