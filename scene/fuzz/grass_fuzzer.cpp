// libFuzzer target: any bytes as the grass patches, scattered over a flat terrain into section
// buffers in both densities.
#include <memory>

#include "scene/fuzz/scene_fuzz_device.h"
#include "scene/grass.h"
#include "scene/terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static Terrain* terrain = [] {
    auto* t = new Terrain;
    t->nx = t->nz = 5;
    t->sizeX = t->sizeZ = 400;
    t->cellX = t->cellZ = 100;
    for (int r = 0; r < 5; ++r) {
      for (int c = 0; c < 5; ++c) t->points[c + 5 * r] = {1, -200 + 100.0f * c, 2, 200 - 100.0f * r, 255};
    }
    return t;
  }();
  for (bool moreGrass : {false, true}) {
    auto grass = std::make_unique<GrassField>();
    LoadGrassPatches(grass.get(), bytes, DWORD(size));
    CreateGrass(grass.get(), &FuzzDevice(), nullptr, *terrain, moreGrass);
    for (GrassSection& section : grass->sections) {
      if (section.buffer != nullptr) section.buffer->Release();
    }
  }
  ReleaseFuzzObjects();
  return 0;
}
