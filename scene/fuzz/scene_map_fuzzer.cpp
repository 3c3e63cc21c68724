// libFuzzer target: any bytes as the scene map's object list (its models are not loaded);
// creatures move and every object is placed.
#include <memory>

#include "scene/camera_tracks.h"
#include "scene/scene_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static TrackSet* tracks = [] {
    auto* set = new TrackSet;
    InitTrackSet(set);
    return set;
  }();
  auto map = std::make_unique<SceneMap>();
  map->tracks = tracks;
  ReadSceneMap(map.get(), bytes, DWORD(size));
  map->creaturesMove = true;
  MoveCreatures(map.get(), 0.5f);
  const Matrix4 view = MatrixIdentity();
  for (int i = 0; i < map->objectCount; ++i) PlaceMapObject(map.get(), i, view);
  return 0;
}
