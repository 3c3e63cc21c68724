// Entry points the stand-in does not offer say so once per process on standard error and fail
// with the code Direct3D 8 gives on hardware without the feature.
#pragma once

#include "d3d8types.h"

namespace d3d8 {

HRESULT Unsupported(const char* entry, HRESULT result);

}  // namespace d3d8
