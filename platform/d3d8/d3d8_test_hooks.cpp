// The test hooks: direct access to the device's condition and program count.
#include "d3d8_test_hooks.h"

#include "d3d8_device.h"

void Direct3D8TestLoseDevice(IDirect3DDevice8* device) {
  if (device) static_cast<d3d8::Device*>(device)->SetCondition(d3d8::DeviceCondition::kLost);
}

void Direct3D8TestAllowReset(IDirect3DDevice8* device) {
  if (device) static_cast<d3d8::Device*>(device)->SetCondition(d3d8::DeviceCondition::kNotReset);
}

UINT Direct3D8TestProgramsBuilt(IDirect3DDevice8* device) {
  return device ? static_cast<d3d8::Device*>(device)->programsBuilt() : 0;
}
