// Test hooks of the Direct3D 8 stand-in: device loss, which never happens on Linux by itself,
// and the count of GL programs a device has built. Not part of Direct3D; tests and tools only.
//
// Direct3D8TestLoseDevice: the device becomes lost: TestCooperativeLevel and Present return
//   D3DERR_DEVICELOST, draws and clears do nothing.
// Direct3D8TestAllowReset: a lost device becomes ready for Reset: TestCooperativeLevel
//   returns D3DERR_DEVICENOTRESET until Reset succeeds.
// Also from the environment: BRENNMOOR_D3D8_LOSE_AT_PRESENT=N loses every device at its N-th
// Present, BRENNMOOR_D3D8_LOSE_EVERY=N at each of its N-th, 2N-th ... Presents; each time it
// becomes ready for Reset at the 10th TestCooperativeLevel after that.
#pragma once

#include "d3d8.h"

void Direct3D8TestLoseDevice(IDirect3DDevice8* device);
void Direct3D8TestAllowReset(IDirect3DDevice8* device);
// Fixed-function and shader programs compiled so far (a cache hit compiles none).
UINT Direct3D8TestProgramsBuilt(IDirect3DDevice8* device);
