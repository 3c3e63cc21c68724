// libFuzzer target: any bytes as the scene map's object list (its models are not loaded);
// creatures move along the generated scene's tracks for a few steps and every object is placed.
#include <memory>

#include "scene/fuzz/scene_fuzz_device.h"
#include "scene/scene_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  auto map = std::make_unique<SceneMap>();
  map->tracks = SceneTracks();
  ReadSceneMap(map.get(), bytes, DWORD(size));
  map->creaturesMove = true;
  for (float dt : {0.5f, 0.017f, 30.f}) MoveCreatures(map.get(), dt);
  const Matrix4 view = MatrixIdentity();
  for (int i = 0; i < map->objectCount; ++i) PlaceMapObject(map.get(), i, view);
  return 0;
}
