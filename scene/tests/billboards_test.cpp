// Billboard trees: the record parser, colour and sway by type, and the per-type quads with
// exactly one random draw per record of a drawn type.
#include "scene/billboards.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "scene/tests/byte_writer.h"

namespace {

TEST(Billboards, ReadsRecordsTypeLastAndKeepsCapacity) {
  ByteWriter w;
  w.I32(1002);
  for (int i = 0; i < 1002; ++i) w.Floats({float(i), 2, 3, 1.5f}).I32(i % 10);
  auto forest = std::make_unique<BillboardForest>();
  LoadBillboards(forest.get(), w.data(), w.size());
  ASSERT_EQ(forest->recordCount, kMaxBillboards);
  EXPECT_EQ(forest->records[7].type, 7);
  EXPECT_EQ(forest->records[7].x, 7);
  EXPECT_EQ(forest->records[7].size, 1.5f);
  // A short file keeps the whole records only.
  LoadBillboards(forest.get(), w.data(), 4 + 20 * 3 + 19);
  EXPECT_EQ(forest->recordCount, 3);
}

TEST(Billboards, ColourAndSwayByType) {
  struct Case { int type; float size; DWORD colour; float sway; } cases[] = {
      {0, 2, 0x46FFFFFF, 0.75f + 0.25f * 0.5f}, {2, 9, 0x46FFFFFF, 0.875f},
      {3, 4.9f, 0x46FFFFFF, 0.25f},             {3, 5, 0x46FFFFFF, 0},
      {4, 6.2f, 0xFFFFFFFF, 0},                 {5, 1, 0xFFFFFFFF, 0.25f},
      {7, 3, 0x64FFFFFF, 0.25f},                {9, 5.5f, 0x64FFFFFF, 0},
      {6, 1, 0xFFFFFFFF, 0.25f},                {8, 9, 0xFFFFFFFF, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TreeColour(c.type), c.colour) << c.type;
    EXPECT_EQ(TreeSway(c.type, c.size, 0.5f), c.sway) << c.type << " size " << c.size;
  }
}

TEST(Billboards, QuadsPerTypeWithOneDrawPerRecord) {
  auto forest = std::make_unique<BillboardForest>();
  BuildBillboardQuad(forest.get());
  const BillboardRecord records[] = {{1, 5, 6, 7, 2}, {4, 1, 1, 1, 10}, {1, -5, 0, 0, 1}, {12, 0, 0, 0, 1}, {4, 2, 2, 2, 3}};
  forest->recordCount = 5;
  for (int i = 0; i < 5; ++i) forest->records[i] = records[i];

  SeedRandom(11);
  std::vector<float> draws;
  for (int i = 0; i < 8; ++i) draws.push_back(RandUnit());
  SeedRandom(11);
  std::vector<SceneVertex2> v(6 * 10);
  EXPECT_EQ(WriteTreeVertices(*forest, 0, v.data(), 10), 0);
  EXPECT_EQ(WriteTreeVertices(*forest, 1, v.data(), 10), 2);
  EXPECT_EQ(v[0].nx, 5);  // anchor in the normal slot
  EXPECT_EQ(v[0].nz, 7);
  EXPECT_EQ(v[0].u1, 2);  // size
  EXPECT_FLOAT_EQ(v[0].v1, draws[0] * 0.25f + 0.75f);
  EXPECT_FLOAT_EQ(v[6].v1, draws[1] * 0.25f + 0.75f);
  EXPECT_EQ(v[6].nx, -5);
  for (int j = 0; j < 6; ++j) {
    EXPECT_EQ(v[j].x, forest->quad[j].x);
    EXPECT_EQ(v[j].y, forest->quad[j].y);
    EXPECT_EQ(v[j].u0, forest->quad[j].u);
    EXPECT_EQ(v[j].colour, 0x46FFFFFFu);
  }
  // Type 4 ignores its draws for the sway but still takes one per record.
  EXPECT_EQ(WriteTreeVertices(*forest, 4, v.data(), 10), 2);
  EXPECT_EQ(v[0].v1, 0);
  EXPECT_EQ(v[6].v1, 0.25f);
  // The other types have no records; the type-12 record is in none and takes no draw.
  for (int o : {2, 3, 5, 6, 7, 8, 9}) EXPECT_EQ(WriteTreeVertices(*forest, o, v.data(), 10), 0);
  EXPECT_EQ(RandUnit(), draws[4]);
}

TEST(Billboards, QuadInsetAndAnchor) {
  auto forest = std::make_unique<BillboardForest>();
  BuildBillboardQuad(forest.get());
  const SceneVertex* q = forest->quad;
  EXPECT_EQ(q[0].x, -1);
  EXPECT_EQ(q[0].y, -1.5f);
  EXPECT_EQ(q[1].y, 0.5f);
  EXPECT_EQ(q[0].u, 0.02734375f);
  EXPECT_EQ(q[0].v, 0.97265625f);
  EXPECT_EQ(q[3].u, 0.97265625f);
  EXPECT_EQ(q[3].v, 0.02734375f);
  EXPECT_EQ(q[5].x, q[1].x);
  EXPECT_EQ(q[4].y, q[2].y);
}

}  // namespace
