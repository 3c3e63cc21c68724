// The ID3DXBuffer implementation, with a helper that makes one from bytes in one step.
#pragma once

#include "d3dx8core.h"

namespace d3dx8 {

// A new buffer (reference count 1) holding a copy of `size` bytes, or NULL when out of memory.
ID3DXBuffer* NewBuffer(const void* data, size_t size);

}  // namespace d3dx8
