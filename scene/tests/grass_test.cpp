// Grass: patch parsing, tuft counts by UseMoreGrass, the 16 section boxes, tufts dropped on
// borders and outside, the random draws, and the crossed-quad geometry.
#include "scene/grass.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "scene/terrain.h"
#include "scene/tests/byte_writer.h"

namespace {

// A flat 100 x 100 terrain at height h, 5 x 5 points; cellX as given (0 puts every tuft of a
// patch exactly on its centre).
std::unique_ptr<Terrain> FlatTerrain(float h, float cellX) {
  auto t = std::make_unique<Terrain>();
  t->nx = t->nz = 5;
  t->sizeX = t->sizeZ = 100;
  t->cellX = cellX;
  t->cellZ = 25;
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) t->points[c + 5 * r] = {1, -50 + 25.0f * c, h, 50 - 25.0f * r, 255};
  }
  return t;
}

std::unique_ptr<GrassField> Patches(std::initializer_list<GrassPatch> patches) {
  auto g = std::make_unique<GrassField>();
  for (const GrassPatch& p : patches) g->patches[g->patchCount++] = p;
  return g;
}

TEST(Grass, TuftCountFollowsUseMoreGrass) {
  struct Case { int count, more, fewer; } cases[] = {{30, 33, 22}, {1, 1, 0}, {16, 17, 12}, {0, 0, 0}, {-4, 0, 0},
                                           {2147483647, 2147483647, 1610612736}};
  for (const Case& c : cases) {
    EXPECT_EQ(TuftCount(c.count, true), c.more) << c.count;
    EXPECT_EQ(TuftCount(c.count, false), c.fewer) << c.count;
  }
}

TEST(Grass, ReadsPatchesAndKeepsCapacity) {
  ByteWriter w;
  w.I32(152);
  for (int i = 0; i < 152; ++i) w.Floats({float(i), 1, 2}).I32(i);
  auto g = std::make_unique<GrassField>();
  LoadGrassPatches(g.get(), w.data(), w.size());
  ASSERT_EQ(g->patchCount, kMaxGrassPatches);
  EXPECT_EQ(g->patches[149].x, 149);
  EXPECT_EQ(g->patches[149].count, 149);
  LoadGrassPatches(g.get(), w.data(), 4 + 16 * 2 + 15);
  EXPECT_EQ(g->patchCount, 2);
}

TEST(Grass, SectionsCoverTheTerrainInXMajorOrder) {
  auto g = Patches({});
  ScatterGrass(g.get(), *FlatTerrain(2, 25), true);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const GrassSection& s = g->sections[4 * i + j];
      EXPECT_EQ(s.boxMin.x, -50 + 25.0f * i);
      EXPECT_EQ(s.boxMax.x, -25 + 25.0f * i);
      EXPECT_EQ(s.boxMin.z, -50 + 25.0f * j);
      EXPECT_EQ(s.boxMax.z, -25 + 25.0f * j);
      EXPECT_EQ(s.boxMin.y, 0);
      EXPECT_EQ(s.boxMax.y, 0);
      EXPECT_TRUE(s.tufts.empty());
    }
  }
}

TEST(Grass, TuftsLandInTheirSectionOrNowhere) {
  auto g = Patches({{-30, 99, -40, 30}, {25, 0, 10, 5}, {60, 0, 0, 5}, {10, 0, 30, 1}, {-10, 0, -50, 3}});
  ScatterGrass(g.get(), *FlatTerrain(2, 0), true);
  const GrassSection& first = g->sections[0];
  ASSERT_EQ(first.tufts.size(), 33u);
  EXPECT_EQ(first.tufts[0].x, -30);
  EXPECT_NEAR(first.tufts[0].y, 2.075f, 1e-5f);  // from the terrain, not the patch
  EXPECT_EQ(first.tufts[0].z, -40);
  EXPECT_NEAR(first.boxMax.y, 2.075f, 1e-5f);
  EXPECT_EQ(first.boxMin.y, 0);
  EXPECT_EQ(g->sections[11].tufts.size(), 1u);
  size_t total = 0;
  for (const GrassSection& s : g->sections) total += s.tufts.size();
  EXPECT_EQ(total, 34u);  // the tufts on x = 25, beyond x = 50 and on z = -50 are dropped
}

TEST(Grass, LowGroundWidensTheBoxDownwards) {
  auto g = Patches({{-30, 0, -40, 2}});
  ScatterGrass(g.get(), *FlatTerrain(-3, 0), false);
  EXPECT_NEAR(g->sections[0].boxMin.y, -2.925f, 1e-5f);
  EXPECT_EQ(g->sections[0].boxMax.y, 0);
}

TEST(Grass, TwoDrawsPerScatteredTuft) {
  SeedRandom(5);
  float draws[80];
  for (float& d : draws) d = RandUnit();
  SeedRandom(5);
  auto g = Patches({{-30, 0, -40, 20}, {70, 0, 0, 10}});
  auto terrain = FlatTerrain(2, 25);
  ScatterGrass(g.get(), *terrain, true);  // 22 + 11 tufts, those outside included
  EXPECT_EQ(RandUnit(), draws[66]);
  const Vec3 t = g->sections[0].tufts.empty() ? Vec3{} : g->sections[0].tufts[0];
  float r = draws[0] * 25 * 0.75f, a = draws[1] * 360;
  EXPECT_NEAR(t.x, -30 + Cos(a * 3.14159265f / 180) * r, 1e-4f);
  EXPECT_NEAR(t.z, -40 + Sin(a * 3.14159265f / 180) * r, 1e-4f);
}

// A count near the int32 limit once wrapped the section buffer's 32-bit size and scattered for
// minutes; the section now fills to what one draw call takes and the scatter stops at its bound.
TEST(Grass, HugePatchCountFillsOneSectionAndStops) {
  SeedRandom(3);
  std::vector<float> draws(2 * kMaxScatteredTufts + 1);
  for (float& d : draws) d = RandUnit();
  SeedRandom(3);
  auto g = Patches({{-30, 0, -40, 2147483647}});
  ScatterGrass(g.get(), *FlatTerrain(2, 0), true);
  EXPECT_EQ(g->sections[0].tufts.size(), size_t(kMaxSectionTufts));
  EXPECT_EQ(RandUnit(), draws.back());
}

TEST(Grass, TuftIsTwoCrossedQuadsInGrassSpace) {
  GrassVertex v[kGrassVerticesPerTuft];
  WriteTuftVertices({1, 2, 3}, 2, v);
  // First quad in the x/y plane: 6 * 2 wide, 3 * 2.25 * 2 high, at 4 x the base point.
  EXPECT_NEAR(v[0].x, -2, 1e-5f);
  EXPECT_NEAR(v[0].y, 8, 1e-5f);
  EXPECT_NEAR(v[0].z, 12, 1e-5f);
  EXPECT_NEAR(v[2].x, 10, 1e-5f);
  EXPECT_NEAR(v[2].y, 21.5f, 1e-5f);
  EXPECT_EQ(v[0].v, 1);  // roots
  EXPECT_EQ(v[2].v, 0.01f);
  // Second quad a quarter turn about y: it spans z instead of x.
  EXPECT_NEAR(v[6].x, 4, 1e-5f);
  EXPECT_NEAR(v[6].z, 18, 1e-5f);
  EXPECT_NEAR(v[8].z, 6, 1e-5f);
  EXPECT_EQ(v[11].u, 1);
}

}  // namespace
