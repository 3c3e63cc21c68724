// libFuzzer target: any bytes as an EMD model; a model that loads is placed and drawn.
#include <memory>

#include "scene/fuzz/scene_fuzz_device.h"
#include "scene/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  {
    auto model = std::make_unique<Model>();
    if (SUCCEEDED(LoadModel(model.get(), bytes, DWORD(size)))) {
      FitModelHeight(model.get(), 3);
      SetModelPosition(model.get(), 1, 2, 3);
      RebuildWorld(model.get());
      const Frustum everything = {};
      DrawModel(model.get(), &FuzzDevice(), everything);
    }
  }
  ReleaseFuzzObjects();
  return 0;
}
