// A cancelled scene load skips what remains: the scene map loads no further model and an archive
// texture is not made, while a load with no check installed loads everything.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "media/memory_archive.h"
#include "media/texture_manager.h"
#include "scene/archive_texture.h"
#include "scene/load_cancel.h"
#include "scene/scene_map.h"
#include "tests/support/headless_present.h"

namespace {

// File names are appended directly, so the macro's value has to end in a path separator.
const std::string kMedia = BRENNMOOR_MEDIA_DIR;

// A file that cannot be opened gives an empty vector, not an error, so SetUp asserts that each
// result is non-empty.
std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int g_questions = 0;
// Answers false on the first call and true from the second on, so the counter must be back at 0
// before each use.
bool CancelledFromTheSecondQuestion() { return ++g_questions >= 2; }
bool AlwaysCancelled() { return true; }

class LoadCancel : public testing::Test {
 protected:
  void SetUp() override {
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = HeadlessPresentParameters(64, 48);
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                &pp, &device),
              S_OK);
    InitTextures(d3d, device, pp.BackBufferFormat, nullptr);
    archiveBytes = Bytes(kMedia + "../453.rar");
    ASSERT_FALSE(archiveBytes.empty());
    // The archive points into archiveBytes, which must not be resized or reassigned while the
    // archive is in use.
    archive = {archiveBytes.data(), uint32_t(archiveBytes.size()), 0};
    mapBytes = Bytes(kMedia + "Data/Map.emp");
    ASSERT_FALSE(mapBytes.empty());
  }
  // Also runs after a failed assertion in SetUp, hence the null tests. The cancel check outlives
  // the fixture, so it is cleared here or the next test would load under it.
  void TearDown() override {
    SetLoadCancelCheck(nullptr);
    ReleaseTextures();
    // Replaces the device pointers given in SetUp before those objects are released below.
    InitTextures(nullptr, nullptr, D3DFMT_UNKNOWN, nullptr);
    if (device != nullptr) device->Release();
    if (d3d != nullptr) d3d->Release();
  }
  // Counts the slots whose loaded flag is set; modelCount alone would include models the cancel
  // skipped.
  int LoadedModels(SceneMap* map) {
    LoadSceneMap(map, &archive, mapBytes.data(), DWORD(mapBytes.size()));
    int loaded = 0;
    for (int m = 0; m < map->modelCount; ++m) loaded += map->slots[m].loaded;
    return loaded;
  }

  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  std::vector<uint8_t> archiveBytes, mapBytes;
  MemoryArchive archive = {};
};

TEST_F(LoadCancel, TheSceneMapStopsBeforeTheNextModel) {
  auto whole = std::make_unique<SceneMap>();
  const int all = LoadedModels(whole.get());
  // With a single model, a cancelled load would give the same count as a whole one.
  ASSERT_GT(all, 1);
  g_questions = 0;
  SetLoadCancelCheck(CancelledFromTheSecondQuestion);
  auto cancelled = std::make_unique<SceneMap>();
  EXPECT_EQ(LoadedModels(cancelled.get()), 1);  // the first model, asked once before it
  EXPECT_EQ(cancelled->modelCount, whole->modelCount);
  EXPECT_EQ(cancelled->objectCount, whole->objectCount);  // the map itself is read whole
}

TEST_F(LoadCancel, AnArchiveTextureIsNotMadeOnceCancelled) {
  SetLoadCancelCheck(AlwaysCancelled);
  EXPECT_EQ(LoadArchiveTexture(&archive, "Texture\\", "grass5.tga").index, -1);
  SetLoadCancelCheck(nullptr);
  // The same texture now loads, so the -1 above came from the check and not from a missing entry.
  EXPECT_GE(LoadArchiveTexture(&archive, "Texture\\", "grass5.tga").index, 0);
}

}  // namespace
