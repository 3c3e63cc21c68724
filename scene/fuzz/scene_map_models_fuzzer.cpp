// libFuzzer target: any bytes as the scene map, loading its models and animations from the
// generated scene archive, then moved and drawn once.
#include <memory>

#include "scene/camera_tracks.h"
#include "scene/fuzz/scene_fuzz_device.h"
#include "scene/scene_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const std::vector<uint8_t> archiveBytes = GeneratedFile("453.rar");
  static TrackSet* tracks = [] {
    auto* set = new TrackSet;
    InitTrackSet(set);
    return set;
  }();
  {
    MemoryArchive archive = {archiveBytes.data(), uint32_t(archiveBytes.size()), 0};
    auto map = std::make_unique<SceneMap>();
    map->tracks = tracks;
    LoadSceneMap(map.get(), &archive, bytes, DWORD(size));
    map->creaturesMove = true;
    MoveCreatures(map.get(), 0.5f);
    const Frustum everything = {};
    DrawSceneMap(map.get(), &FuzzDevice(), MatrixIdentity(), everything);
  }
  ReleaseFuzzObjects();
  return 0;
}
