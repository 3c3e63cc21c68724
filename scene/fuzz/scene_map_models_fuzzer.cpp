// libFuzzer target: any bytes as the scene map, loading its models and animations from the
// generated scene archive, then moved along the generated scene's tracks and drawn once. The
// archive's model files are packed again stored and not solid, so that each input spends its
// time in the loaders rather than in decoding the solid archive from its start once per file.
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "archive_reader.h"
#include "archive_writer.h"
#include "scene/fuzz/scene_fuzz_device.h"
#include "scene/scene_map.h"

namespace {

bool WantModels(void*, const ArchiveFileHeader&, const char* name) { return strncmp(name, "Models\\", 7) == 0; }

bool KeepModel(void* context, const ArchiveFileHeader&, const char* name, uint8_t* data, uint32_t size, bool ok) {
  if (ok) static_cast<std::vector<ArchiveInput>*>(context)->push_back({name, false, {data, data + size}});
  free(data);
  return true;
}

std::vector<uint8_t> StoredModels() {
  const std::vector<uint8_t> scene = GeneratedFile("453.rar");
  MemoryArchive archive = {scene.data(), uint32_t(scene.size()), 0};
  std::vector<ArchiveInput> models;
  VisitArchive(&archive, nullptr, {WantModels, KeepModel, &models});
  if (models.empty()) abort();
  ArchiveOptions stored;
  stored.level = 0;
  return WriteArchive(models, stored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const std::vector<uint8_t> archiveBytes = StoredModels();
  {
    MemoryArchive archive = {archiveBytes.data(), uint32_t(archiveBytes.size()), 0};
    auto map = std::make_unique<SceneMap>();
    map->tracks = SceneTracks();
    LoadSceneMap(map.get(), &archive, bytes, DWORD(size));
    map->creaturesMove = true;
    MoveCreatures(map.get(), 0.5f);
    const Frustum everything = {};
    DrawSceneMap(map.get(), &FuzzDevice(), MatrixIdentity(), everything);
  }
  ReleaseFuzzObjects();
  return 0;
}
