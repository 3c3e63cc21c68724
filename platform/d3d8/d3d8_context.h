// GL contexts of the devices: from an SDL window when the device has one, otherwise headless
// through EGL on Mesa's surfaceless platform (no display server needed).
#pragma once

namespace d3d8 {

// The largest multisample count the GL implementation offers for colour buffers.
int MaxSampleCount();

}  // namespace d3d8
