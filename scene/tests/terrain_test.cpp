// Terrain: the file parser's bounds, the splat cases, the buffers' bounds, the height query
// and the border normals.
#include "scene/terrain.h"

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <vector>

namespace {

template <typename T>
void Put(std::vector<BYTE>* out, T value) {
  BYTE b[sizeof(T)];
  memcpy(b, &value, sizeof b);
  out->insert(out->end(), b, b + sizeof b);
}

// A flat grid at height h: columns from -sizeX/2, rows from +sizeZ/2 towards -z.
std::vector<BYTE> LandFile(const std::vector<const char*>& names, int nx, int nz, float sizeX, float sizeZ,
                           const std::vector<int>& textures, float h = 0) {
  std::vector<BYTE> out;
  Put<int32_t>(&out, static_cast<int32_t>(names.size()));
  for (const char* n : names) out.insert(out.end(), n, n + strlen(n) + 1);
  Put(&out, sizeX);
  Put(&out, sizeZ);
  Put<int32_t>(&out, nx);
  Put<int32_t>(&out, nz);
  for (int r = 0; r < nz; ++r) {
    for (int c = 0; c < nx; ++c) {
      int i = c + r * nx;
      Put<int32_t>(&out, i < static_cast<int>(textures.size()) ? textures[i] : 1);
      Put(&out, -sizeX / 2 + c * sizeX / (nx - 1));
      Put(&out, h);
      Put(&out, sizeZ / 2 - r * sizeZ / (nz - 1));
    }
  }
  return out;
}

std::unique_ptr<Terrain> Read(const std::vector<BYTE>& bytes) {
  auto t = std::make_unique<Terrain>();
  ReadTerrain(t.get(), bytes.data(), static_cast<DWORD>(bytes.size()));
  return t;
}

struct Mesh {
  std::vector<std::vector<SceneVertex>> solidVertices, blendVertices;
  std::vector<TerrainTarget> solid, blend;
};

Mesh Build(const Terrain& t, int capacity) {
  Mesh m;
  m.solidVertices.assign(t.textureCount, std::vector<SceneVertex>(3 * capacity + 3));
  m.blendVertices.assign(t.textureCount, std::vector<SceneVertex>(3 * capacity + 3));
  m.solid.resize(kMaxTerrainTextures);
  m.blend.resize(kMaxTerrainTextures);
  for (int i = 0; i < t.textureCount; ++i) {
    m.solid[i] = {m.solidVertices[i].data(), capacity, 0, 0};
    m.blend[i] = {m.blendVertices[i].data(), capacity, 0, 0};
  }
  BuildTerrainTriangles(t, m.solid.data(), m.blend.data());
  return m;
}

std::vector<int> Alphas(const Mesh& m, bool blend, int texture, int triangle) {
  const SceneVertex* v = (blend ? m.blendVertices : m.solidVertices)[texture].data() + 3 * triangle;
  return {static_cast<int>(v[0].colour >> 24), static_cast<int>(v[1].colour >> 24), static_cast<int>(v[2].colour >> 24)};
}

TEST(TerrainLoad, ReadsNamesGridAndPoints) {
  auto t = Read(LandFile({"grass.jpg", "rock.jpg"}, 3, 4, 150, 200, {2, 1, 1, 7, -3}));
  EXPECT_EQ(t->tiling, 3);
  EXPECT_EQ(t->textureCount, 3);
  EXPECT_STREQ(t->slots[0].fileName, "Black.bmp");
  EXPECT_STREQ(t->slots[2].fileName, "rock.jpg");
  EXPECT_EQ(t->nx, 3);
  EXPECT_EQ(t->nz, 4);
  EXPECT_FLOAT_EQ(t->cellX, 75);
  EXPECT_FLOAT_EQ(t->cellZ, 200 / 3.0f);
  EXPECT_EQ(t->points[0].textureIndex, 2);
  // Indexes that name no texture fall back to the black base.
  EXPECT_EQ(t->points[3].textureIndex, 0);
  EXPECT_EQ(t->points[4].textureIndex, 0);
  EXPECT_EQ(t->points[5].gray, 255);
  EXPECT_FLOAT_EQ(t->points[11].x, 75);
  EXPECT_FLOAT_EQ(t->points[11].z, -100);
}

TEST(TerrainLoad, TruncatedOrLyingFilesStayInsideTheBuffer) {
  std::vector<BYTE> bytes = LandFile({"a.jpg"}, 4, 5, 30, 40, {});
  std::vector<BYTE> cut(bytes.begin(), bytes.end() - 16 * 4 - 5);  // the last row and a bit
  auto t = Read(cut);
  EXPECT_EQ(t->nz, 3);  // complete rows only
  EXPECT_FLOAT_EQ(t->cellZ, 10);

  // A name without its terminator, a grid of one column, and an absurd row count.
  std::vector<BYTE> name = {1, 0, 0, 0, 'a', 'b'};
  EXPECT_EQ(Read(name)->nx, 0);
  EXPECT_EQ(Read(LandFile({}, 1, 5, 30, 40, {}))->nx, 0);
  std::vector<BYTE> huge = LandFile({}, 4, 2, 30, 40, {});
  int32_t rows = 0x7FFFFFFF;
  memcpy(huge.data() + 4 + 12, &rows, 4);
  t = Read(huge);
  EXPECT_EQ(t->nz, 2);

  // More names than slots: the rest are read past, the grid still follows.
  std::vector<const char*> names(60, "x.jpg");
  t = Read(LandFile(names, 2, 2, 1, 1, {55, 3, 3, 3}));
  EXPECT_EQ(t->textureCount, kMaxTerrainTextures);
  EXPECT_EQ(t->nx, 2);
  EXPECT_EQ(t->points[0].textureIndex, 0);
  EXPECT_EQ(t->points[1].textureIndex, 3);
}

TEST(TerrainSplat, UniformCellIsTwoSolidTriangles) {
  auto t = Read(LandFile({"1", "2", "3", "4", "5"}, 2, 2, 10, 10, {5, 5, 5, 5}));
  Mesh m = Build(*t, 2);
  for (int i = 0; i < t->textureCount; ++i) {
    EXPECT_EQ(m.solid[i].count, i == 5 ? 2 : 0) << i;
    EXPECT_EQ(m.blend[i].count, 0) << i;
  }
  EXPECT_EQ(Alphas(m, false, 5, 0), (std::vector<int>{255, 255, 255}));
  const SceneVertex* v = m.solidVertices[5].data();
  EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
  // Triangle A: (0,0), (1,0), (1,1) with u falling by rows, v rising by columns.
  EXPECT_FLOAT_EQ(v[0].u, 1);
  EXPECT_FLOAT_EQ(v[0].v, 0);
  EXPECT_FLOAT_EQ(v[1].v, 1.0f / 3);
  EXPECT_FLOAT_EQ(v[2].u, 1 - 1.0f / 3);
  EXPECT_FLOAT_EQ(v[0].ny, 1);
}

TEST(TerrainSplat, MixedCellSplitsIntoBlackBaseAndWeights) {
  // Corners (0,0)=2, (1,0)=1, (0,1)=1, (1,1)=1: cell (0,0) splits A/B.
  auto t = Read(LandFile({"1", "2"}, 2, 2, 10, 10, {2, 1, 1, 1}));
  Mesh m = Build(*t, 2 * 4);
  EXPECT_EQ(m.blend[2].count, 2);
  EXPECT_EQ(Alphas(m, true, 2, 0), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(Alphas(m, true, 2, 1), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(m.solid[0].count, 2);
  EXPECT_EQ(Alphas(m, false, 0, 0), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(Alphas(m, false, 0, 1), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(m.blend[1].count, 4);
  EXPECT_EQ(Alphas(m, true, 1, 0), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(Alphas(m, true, 1, 1), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(Alphas(m, true, 1, 2), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(Alphas(m, true, 1, 3), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(m.solid[1].count, 0);
}

TEST(TerrainSplat, OddCellUsesOtherDiagonalAndOwner) {
  // Cell (1,0) splits C/D; D = (1,1), (2,0), (2,1) is owned by (2,1).
  auto t = Read(LandFile({"1", "2"}, 3, 2, 10, 10, {1, 1, 1, 1, 1, 2}));
  Mesh m = Build(*t, 8);
  // D has corners 1, 1, 2 and owner texture 2: one blend copy of 2 with alpha at k = 2.
  ASSERT_EQ(m.blend[2].count, 1);
  EXPECT_EQ(Alphas(m, true, 2, 0), (std::vector<int>{0, 0, 255}));
  const SceneVertex* d = m.blendVertices[2].data();
  EXPECT_FLOAT_EQ(d[0].x, 0);   // column 1
  EXPECT_FLOAT_EQ(d[0].z, -5);  // row 1
  EXPECT_FLOAT_EQ(d[1].x, 5);
  EXPECT_FLOAT_EQ(d[1].z, 5);
}

TEST(TerrainSplat, NoTextureNamesBuildsEveryCellIntoTheBase) {
  auto t = Read(LandFile({}, 6, 6, 10, 10, std::vector<int>(36, 0)));
  Mesh m = Build(*t, 50);
  EXPECT_EQ(t->textureCount, 1);
  EXPECT_EQ(m.solid[0].count, 2 * 5 * 5);
}

TEST(TerrainSplat, FullBufferIsNeverWrittenPast) {
  // Lone points of texture 2 in texture 1: triangles they own give texture 1 two copies each,
  // so texture 1 gathers more triangles than the grid has.
  std::vector<int> checker;
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) checker.push_back(c % 2 == 0 && r % 2 == 0 ? 2 : 1);
  auto t = Read(LandFile({"1", "2"}, 5, 5, 10, 10, checker));
  int capacity = 2 * 4 * 4;
  Mesh m = Build(*t, capacity);
  EXPECT_GT(m.blend[1].wanted, capacity);
  EXPECT_EQ(m.blend[1].count, capacity);
  const SceneVertex& guard = m.blendVertices[1][3 * capacity];
  EXPECT_EQ(guard.colour, 0u);
  EXPECT_EQ(guard.x, 0);
}

TEST(TerrainQuery, HeightOnFlatGroundAndBeyondTheEdge) {
  auto t = Read(LandFile({"1"}, 4, 4, 30, 30, {}, 2.5f));
  struct Case { float x, z; int level; float y; } cases[] = {
      {0, 0, 0, 2.575f}, {3, -7, 1, 2.65f}, {100, 0, 0, 2.575f}, {-100, 100, 0, 2.575f},
  };
  for (const Case& c : cases) EXPECT_NEAR(HeightAt(*t, c.x, c.z, c.level), c.y, 1e-4f) << c.x << "," << c.z;
}

TEST(TerrainQuery, HeightFollowsSlopeAndSurvivesEmptyTerrain) {
  std::vector<BYTE> bytes = LandFile({"1"}, 3, 3, 20, 20, {});
  // Raise the ground with x: y = x / 2 + 5 at every point.
  for (int i = 0; i < 9; ++i) {
    float x;
    memcpy(&x, bytes.data() + 4 + 2 + 16 + 16 * i + 4, 4);
    float y = x / 2 + 5;
    memcpy(bytes.data() + 4 + 2 + 16 + 16 * i + 8, &y, 4);
  }
  auto t = Read(bytes);
  EXPECT_NEAR(HeightAt(*t, 4, 3, 0), 7.075f, 1e-4f);
  Terrain empty;
  EXPECT_NEAR(HeightAt(empty, 1, 1, 0), 0.075f, 1e-6f);
}

TEST(TerrainQuery, BorderNormalsUseExistingNeighbours) {
  std::vector<BYTE> bytes = LandFile({"1"}, 3, 3, 20, 20, {});
  // Lift the corner point (0,0): its normal tilts away from it, towards +x and -z.
  float y = 4;
  memcpy(bytes.data() + 4 + 2 + 16 + 8, &y, 4);
  auto t = Read(bytes);
  Vec3 corner = PointNormal(*t, 0, 0);
  EXPECT_GT(corner.x, 0);
  EXPECT_LT(corner.z, 0);
  EXPECT_NEAR(Vec3Length(corner), 1, 1e-5f);
  Vec3 inner = PointNormal(*t, 2, 2);
  EXPECT_NEAR(inner.y, 1, 1e-6f);
  Vec3 edge = PointNormal(*t, 2, 1);
  EXPECT_NEAR(edge.y, 1, 1e-6f);
}

}  // namespace
