// libFuzzer target: any bytes as the terrain; its mesh is built and its height looked up.
#include <memory>

#include "scene/fuzz/scene_fuzz_device.h"
#include "scene/terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  auto terrain = std::make_unique<Terrain>();
  LoadTerrain(terrain.get(), &FuzzDevice(), bytes, DWORD(size));
  for (float x : {-1e4f, -10.f, 0.f, 3.5f, 1e4f}) {
    for (int level = 0; level < 2; ++level) HeightAt(*terrain, x, -x / 2, level);
  }
  ReleaseTerrain(terrain.get());
  ReleaseFuzzObjects();
  return 0;
}
