// libFuzzer target: any bytes as the sky box's face list; its faces are looked up in an archive
// without them and every set is drawn.
#include <memory>

#include "scene/fuzz/scene_fuzz_device.h"
#include "scene/sky_box.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  {
    auto sky = std::make_unique<SkyBox>();
    CreateSkyBoxGeometry(sky.get(), &FuzzDevice());
    LoadSkyBox(sky.get(), bytes, DWORD(size));
    MemoryArchive empty = {};
    LoadSkyBoxTextures(sky.get(), &empty);
    for (int set = -1; set <= sky->setCount; ++set) DrawSkyBox(sky.get(), &FuzzDevice(), set);
  }
  ReleaseFuzzObjects();
  return 0;
}
