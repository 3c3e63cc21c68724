// libFuzzer target: any bytes as the river's strips; their meshes are built as in the first
// frames after loading, and drawn.
#include <memory>

#include "scene/fuzz/scene_fuzz_device.h"
#include "scene/river.h"

namespace {
struct FuzzRiver final : River {};  // deleted as what it is
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  {
    auto river = std::make_unique<FuzzRiver>();
    river->CreateRiverShader(&FuzzDevice(), nullptr);
    river->LoadRiver(&FuzzDevice(), nullptr, bytes, DWORD(size));
    river->UpdateRiver(0);
    river->UpdateRiver(0);
    river->RenderRiver(&FuzzDevice());
  }
  ReleaseFuzzObjects();
  return 0;
}
