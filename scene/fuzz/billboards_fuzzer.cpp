// libFuzzer target: any bytes as the billboard trees; every tree type's vertices are written.
#include <memory>
#include <vector>

#include "scene/billboards.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  auto forest = std::make_unique<BillboardForest>();
  LoadBillboards(forest.get(), bytes, DWORD(size));
  BuildBillboardQuad(forest.get());
  static std::vector<SceneVertex2> vertices(kTreeTypeVertices);
  for (int type = 0; type < kTreeTypes; ++type) {
    WriteTreeVertices(*forest, type, vertices.data(), kTreeTypeVertices);
  }
  return 0;
}
