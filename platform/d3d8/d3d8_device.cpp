// Device creation.
#include "d3d8_device.h"

namespace d3d8 {

HRESULT Device::Create(IDirect3D8*, UINT, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice8** device) {
  *device = nullptr;
  return D3DERR_NOTAVAILABLE;
}

}  // namespace d3d8
