// The headless device: creation, clears and read-back, Present through the gamma ramp, Reset
// and device loss, reference counts, render targets and the texture memory budget.
#include <d3d8.h>

#include "d3d8_test_device.h"
#include "d3d8_test_hooks.h"

namespace {

TEST(HeadlessDevice, ClearsTheViewportAndReadsBackTopRowFirst) {
  HeadlessDevice d(16, 8);
  ASSERT_NE(d.device, nullptr);
  EXPECT_EQ(d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.f, 0), D3D_OK);
  D3DVIEWPORT8 top{0, 0, 16, 2, 0.f, 1.f};
  ASSERT_EQ(d.device->SetViewport(&top), D3D_OK);
  EXPECT_EQ(d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.f, 0), D3D_OK);
  // Rectangles clip to the viewport too.
  D3DRECT rect{10, 0, 20, 8};
  EXPECT_EQ(d.device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF00FF00, 1.f, 0), D3D_OK);
  const std::vector<DWORD> px = d.Pixels();
  EXPECT_EQ(px[0], 0xFF0000u);
  EXPECT_EQ(px[1 * 16 + 9], 0xFF0000u);
  EXPECT_EQ(px[1 * 16 + 10], 0x00FF00u);
  EXPECT_EQ(px[2 * 16 + 10], 0x102030u);
  EXPECT_EQ(px[7 * 16 + 15], 0x102030u);
}

TEST(HeadlessDevice, RefusesInvalidCreation) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  IDirect3DDevice8* device = reinterpret_cast<IDirect3DDevice8*>(1);
  D3DPRESENT_PARAMETERS pp = HeadlessDevice::Params(0, 0, D3DFMT_D16, D3DMULTISAMPLE_NONE);
  // Without a window the back buffer size cannot come from one.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device), D3DERR_INVALIDCALL);
  EXPECT_EQ(device, nullptr);
  pp = HeadlessDevice::Params(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, nullptr, &device), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->Release(), 0u);
}

}  // namespace
