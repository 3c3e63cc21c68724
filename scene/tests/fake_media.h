// Controls of the in-memory media test double (fake_media.cpp).
#pragma once

#include <stdint.h>

#include <vector>

// When set, every pool buffer creation fails as a device out of memory would.
extern bool FakePoolRefuses;
// The bytes behind a vertex-buffer handle, or NULL.
std::vector<uint8_t>* FakeVertexBuffer(int32_t handle);
