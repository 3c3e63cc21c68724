// libFuzzer target: any bytes as a file on disk, read by the path form of every loader that has
// one (terrain, model, scene map without its models, sky box, grass, billboards), as the loaders
// read it through the Win32 file calls. A model path that names nothing must fail with E_FAIL.
#include <stdlib.h>

#include <memory>
#include <string>

#include "scene/billboards.h"
#include "scene/fuzz/scene_fuzz_device.h"
#include "scene/grass.h"
#include "scene/model.h"
#include "scene/scene_map.h"
#include "scene/sky_box.h"
#include "scene/terrain.h"
#include "tests/support/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const std::string path = ScratchPath("input");
  static const std::string missing = ScratchPath("missing");
  static const bool missingFails = [] {
    Model model;
    return LoadModel(&model, missing.c_str()) == E_FAIL;
  }();
  if (!missingFails) abort();
  WriteScratchFile(path, bytes, size);
  {
    auto terrain = std::make_unique<Terrain>();
    LoadTerrain(terrain.get(), &FuzzDevice(), path.c_str());
    ReleaseTerrain(terrain.get());

    auto model = std::make_unique<Model>();
    LoadModel(model.get(), path.c_str());

    MemoryArchive noModels = {};
    auto map = std::make_unique<SceneMap>();
    map->tracks = SceneTracks();
    LoadSceneMap(map.get(), &noModels, path.c_str());

    auto sky = std::make_unique<SkyBox>();
    LoadSkyBox(sky.get(), path.c_str());

    auto grass = std::make_unique<GrassField>();
    LoadGrassPatches(grass.get(), path.c_str());

    auto forest = std::make_unique<BillboardForest>();
    LoadBillboards(forest.get(), path.c_str());
  }
  ReleaseFuzzObjects();
  return 0;
}
