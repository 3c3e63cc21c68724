// The recording device of a scene-object test program, handed to the texture manager and the
// vertex-buffer pool the way the shell hands them the real device, so the objects run through
// the real pool.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <vector>

#include "scene/tests/recording_device.h"

// The device, given to the pool and the texture manager on first use; Reset() between cases.
RecordingDevice& TestDevice();
// The bytes behind a pool vertex-buffer handle, or NULL when it has no buffer.
std::vector<BYTE>* PoolVertexBytes(int32_t handle);
