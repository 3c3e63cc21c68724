// Controls of the in-memory media test double (fake_media.cpp).
#pragma once

#include <stdint.h>

#include <windows.h>

#include <utility>
#include <vector>

// When set, every pool buffer creation fails as a device out of memory would.
extern bool FakePoolRefuses;
// The bytes behind a vertex-buffer handle, or NULL.
std::vector<uint8_t>* FakeVertexBuffer(int32_t handle);
// Every BindTexture call: stage and texture index.
extern std::vector<std::pair<DWORD, int32_t>> FakeBoundTextures;
