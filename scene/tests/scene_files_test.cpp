// The loaders' path forms: with no bytes they read the file at the path from disk, with the same
// result as the bytes the scene extracts; a file that cannot be read loads nothing (and the
// model loader says so).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "media/memory_archive.h"
#include "scene/billboards.h"
#include "scene/grass.h"
#include "scene/model.h"
#include "scene/scene_map.h"
#include "scene/sky_box.h"
#include "scene/terrain.h"
#include "scene/tests/test_device.h"

namespace {

const std::string kMedia = BRENNMOOR_MEDIA_DIR;
const char* const kMissing = "/nonexistent/brennmoor/file";

// A file that cannot be opened yields an empty vector, because the failed stream's iterator equals
// the end iterator at once; the test's check for empty bytes depends on that. Binary mode keeps
// Windows from translating line ends inside the data.
std::vector<BYTE> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs each loader three times: from bytes, from the path to the same file, and from a path that
// does not exist. The results are plain counts, so six unrelated loaders can share one loop.
TEST(ScenePathForms, ReadTheFileAtThePathLikeTheExtractedBytes) {
  struct Case {
    const char* file;
    // Loads by path (or from bytes when given) and returns what the loader made of it.
    std::function<int(const char* path, const std::vector<BYTE>* bytes)> load;
  } cases[] = {
      {"Data/Land.eld", [](const char* path, const std::vector<BYTE>* b) {
         auto t = std::make_unique<Terrain>();
         if (b) LoadTerrain(t.get(), &TestDevice(), b->data(), DWORD(b->size()));
         else LoadTerrain(t.get(), &TestDevice(), path);
         // Taken before the release, so the result does not depend on what ReleaseTerrain leaves
         // in nx and nz.
         const int points = t->nx * t->nz;
         ReleaseTerrain(t.get());
         return points;
       }},
      {"Data/grass.egr", [](const char* path, const std::vector<BYTE>* b) {
         auto g = std::make_unique<GrassField>();
         if (b) LoadGrassPatches(g.get(), b->data(), DWORD(b->size()));
         else LoadGrassPatches(g.get(), path);
         return g->patchCount;
       }},
      {"Data/Billboard.ebl", [](const char* path, const std::vector<BYTE>* b) {
         auto f = std::make_unique<BillboardForest>();
         if (b) LoadBillboards(f.get(), b->data(), DWORD(b->size()));
         else LoadBillboards(f.get(), path);
         return f->recordCount;
       }},
      {"Data/SkyBox.esb", [](const char* path, const std::vector<BYTE>* b) {
         auto s = std::make_unique<SkyBox>();
         if (b) LoadSkyBox(s.get(), b->data(), DWORD(b->size()));
         else LoadSkyBox(s.get(), path);
         return s->setCount;
       }},
      {"Data/Map.emp", [](const char* path, const std::vector<BYTE>* b) {
         auto m = std::make_unique<SceneMap>();
         // The loader takes an archive in both forms. A zeroed one is enough here, as the value
         // compared is the number of object records in the map file.
         MemoryArchive none = {};
         if (b) LoadSceneMap(m.get(), &none, b->data(), DWORD(b->size()));
         else LoadSceneMap(m.get(), &none, path);
         return m->objectCount;
       }},
      {"Models/pine2.emd", [](const char* path, const std::vector<BYTE>* b) {
         Model model;
         const HRESULT result = b ? LoadModel(&model, b->data(), DWORD(b->size())) : LoadModel(&model, path);
         // Failure becomes -1, which keeps it apart from a model that loaded with no meshes. Both
         // still meet the missing-file check of at most 0.
         return SUCCEEDED(result) ? int(model.meshes.size()) : -1;
       }},
  };
  for (const Case& c : cases) {
    const std::string path = kMedia + c.file;
    const std::vector<BYTE> bytes = Bytes(path);
    ASSERT_FALSE(bytes.empty()) << path;
    const int fromBytes = c.load(nullptr, &bytes);
    // Without this check, two forms that both loaded nothing would agree at 0 and pass the
    // comparison below.
    EXPECT_GT(fromBytes, 0) << c.file;
    EXPECT_EQ(c.load(path.c_str(), nullptr), fromBytes) << c.file;
    // The capture starts after the two good loads, so the text compared below comes from the
    // missing file alone.
    testing::internal::CaptureStdout();
    const int missing = c.load(kMissing, nullptr);
    const std::string said = testing::internal::GetCapturedStdout();
    // The counting loaders give 0 for a missing file and the model loader gives -1, hence at most
    // 0 rather than equal to 0.
    EXPECT_LE(missing, 0) << c.file;
    const bool model = std::string(c.file).find(".emd") != std::string::npos;
    EXPECT_EQ(said, model ? "Couldn't open the model file.\n" : "") << c.file;
  }
}

}  // namespace
