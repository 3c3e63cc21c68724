// IDirect3DDevice8 of the stand-in: one GL 4.5 core context per device, rendering into the
// device's own framebuffer object and presenting it through the gamma ramp.
#pragma once

#include "d3d8.h"

namespace d3d8 {

class Device {
 public:
  static HRESULT Create(IDirect3D8* d3d, UINT adapter, HWND focusWindow, DWORD behaviorFlags,
                        D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device);
};

}  // namespace d3d8
