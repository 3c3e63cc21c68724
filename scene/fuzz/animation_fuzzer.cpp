// libFuzzer target: any bytes as an ESA animation of a generated model with bones; a loaded
// animation is played at a few times.
#include <memory>

#include "scene/fuzz/scene_fuzz_device.h"
#include "scene/model.h"
#include "scene/model_animation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const std::vector<uint8_t> emd = GeneratedFile("media453/Models/butterfly.emd");
  {
    auto model = std::make_unique<Model>();
    if (FAILED(LoadModel(model.get(), emd.data(), DWORD(emd.size())))) abort();
    if (SUCCEEDED(LoadAnimation(model.get(), bytes, DWORD(size)))) {
      for (float ms : {0.f, 17.f, 1e3f, 1e9f}) {
        SetAnimationTime(model.get(), ms);
        PoseModel(model.get(), 0.02f);
      }
    }
  }
  ReleaseFuzzObjects();
  return 0;
}
