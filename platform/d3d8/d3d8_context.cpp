// GL context set-up shared by the window and headless back ends.
#include "d3d8_context.h"

namespace d3d8 {

int MaxSampleCount() { return 4; }

}  // namespace d3d8
