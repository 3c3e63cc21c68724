// River: the strip parser's capacities and the ribbon mesh (pair counts, fade-out, closed joins,
// texture density along the real path length).
#include "scene/river.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "scene/tests/byte_writer.h"
#include "scene/tests/test_device.h"

namespace {

void PutStrip(ByteWriter* w, int points, const char* texture, float textureLength, int32_t closed, float x0 = 0) {
  w->U16(static_cast<uint16_t>(points)).U16(0xBEEF).Str(texture).F(textureLength).I32(closed);
  for (int i = 0; i < points; ++i) w->Floats({x0 + 10.0f * i, 1, 0, 2});
}

// A straight strip along +x, 3 units apart per point, half-width 2.
RiverStrip StraightStrip(int points, bool closed) {
  RiverStrip s = {};
  s.closed = closed;
  s.pointCount = static_cast<uint16_t>(points);
  s.textureLength = 10;
  for (int i = 0; i < points; ++i) s.points[i] = {3.0f * i, 5, 0, 2};
  s.segmentCount = (points - 1) / 3;
  return s;
}

std::vector<SceneVertex> Ribbon(const RiverStrip& s, int* pairs) {
  std::vector<SceneVertex> v(StripVertexCapacity(s, kRiverSamplesPerSegment));
  *pairs = WriteStripVertices(s, kRiverSamplesPerSegment, v.data(), static_cast<int>(v.size()));
  return v;
}

TEST(RiverFile, ReadsStripsAndKeepsCapacities) {
  ByteWriter w;
  w.I32(27);
  PutStrip(&w, 160, "water.tga", 20, 1);  // more points than a strip holds
  PutStrip(&w, 4, "water3.tga", 15, 2);   // only exactly 1 closes a strip
  for (int i = 2; i < 27; ++i) PutStrip(&w, 4, "water2.tga", 10, 0, 100.0f * i);
  auto river = std::make_unique<River>();
  ReadRiverFile(river.get(), w.data(), w.size());

  ASSERT_EQ(river->stripCount, kMaxRiverStrips);
  const RiverStrip& first = river->strips[0];
  EXPECT_EQ(first.pointCount, kMaxRiverPoints);
  EXPECT_TRUE(first.closed);
  EXPECT_EQ(first.segmentCount, 49);
  EXPECT_STREQ(first.texture.path, "water.tga");
  EXPECT_EQ(first.texture.index, -1);
  // The dropped points were read past: the next strip starts where it should.
  const RiverStrip& second = river->strips[1];
  EXPECT_FALSE(second.closed);
  EXPECT_EQ(second.textureLength, 15);
  EXPECT_EQ(second.points[3].x, 30);
  EXPECT_EQ(river->strips[24].points[0].x, 2400);
}

TEST(RiverFile, TruncatedRecordEndsTheList) {
  ByteWriter w;
  w.I32(2);
  PutStrip(&w, 4, "water.tga", 20, 0);
  PutStrip(&w, 7, "water2.tga", 20, 0);
  auto river = std::make_unique<River>();
  ReadRiverFile(river.get(), w.data(), w.size() - 1);
  EXPECT_EQ(river->stripCount, 1);
  ReadRiverFile(river.get(), w.data(), 3);
  EXPECT_EQ(river->stripCount, 0);
}

TEST(RiverMesh, PairCountsBySegments) {
  struct Case { int points, pairs; } cases[] = {{4, 55}, {5, 55}, {6, 55}, {7, 109}, {10, 163}, {3, 0}, {1, 0}};
  for (const Case& c : cases) {
    int pairs = -1;
    Ribbon(StraightStrip(c.points, false), &pairs);
    EXPECT_EQ(pairs, c.pairs) << c.points << " points";
  }
  int pairs = 0;
  Ribbon(StraightStrip(4, false), &pairs);
  EXPECT_EQ(2 * pairs - 2, 108);  // triangles of the strip
}

TEST(RiverMesh, RefusesTooSmallAnOutput) {
  RiverStrip s = StraightStrip(4, false);
  std::vector<SceneVertex> v(110);
  EXPECT_EQ(WriteStripVertices(s, kRiverSamplesPerSegment, v.data(), 109), 0);
  EXPECT_EQ(WriteStripVertices(s, kRiverSamplesPerSegment, v.data(), 110), 55);
}

TEST(RiverMesh, OpenStripFadesOutOnItsLastSegment) {
  int pairs = 0;
  std::vector<SceneVertex> v = Ribbon(StraightStrip(7, false), &pairs);
  ASSERT_EQ(pairs, 109);
  EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);    // first segment stays opaque
  EXPECT_EQ(v[106].colour, 0xFFFFFFFFu);
  EXPECT_EQ(v[108].colour, 0xFFFFFFFFu);  // last segment, q = 1
  EXPECT_EQ(v[109].colour, 0xFFFFFFFFu);
  EXPECT_EQ(v[110].colour >> 24, 250u);   // q = 2: trunc((1 - 1/54) * 255)
  EXPECT_EQ(v[214].colour >> 24, 4u);     // q = 54
  EXPECT_EQ(v[216].colour, 0x00FFFFFFu);  // the closing pair is clear
  EXPECT_EQ(v[217].colour, 0x00FFFFFFu);
}

TEST(RiverMesh, LeftAndRightEdgesAndClosedJoin) {
  int pairs = 0;
  std::vector<SceneVertex> v = Ribbon(StraightStrip(4, true), &pairs);
  ASSERT_EQ(pairs, 55);
  // The back direction has heading 180: the left edge lies at 270 degrees (-z), the right at 90.
  EXPECT_NEAR(v[0].x, 0, 1e-4f);
  EXPECT_NEAR(v[0].z, -2, 1e-4f);
  EXPECT_NEAR(v[1].z, 2, 1e-4f);
  EXPECT_EQ(v[0].y, 5);
  EXPECT_EQ(v[0].v, 1);
  EXPECT_EQ(v[1].v, 0);
  // Closed: the last pair sits on the first and stays opaque.
  const SceneVertex* last = &v[2 * pairs - 2];
  EXPECT_EQ(last[0].x, v[0].x);
  EXPECT_EQ(last[0].z, v[0].z);
  EXPECT_EQ(last[1].z, v[1].z);
  EXPECT_EQ(last[0].colour, 0xFFFFFFFFu);
  EXPECT_EQ(v[2 * pairs - 4].colour, 0xFFFFFFFFu);
}

TEST(RiverMesh, TextureFollowsPathLength) {
  // Control points bunched at the start: the Bezier parameter runs unevenly, u must not.
  RiverStrip s = StraightStrip(4, false);
  s.points[1] = {0.1f, 5, 0, 2};
  s.points[2] = {0.2f, 5, 0, 2};
  s.points[3] = {9, 5, 0, 2};
  int pairs = 0;
  std::vector<SceneVertex> v = Ribbon(s, &pairs);
  for (int i = 0; i < pairs; ++i) {
    // Straight along x: travelled distance = x of the centre, so u = x / textureLength.
    float centreX = (v[2 * i].x + v[2 * i + 1].x) / 2;
    EXPECT_NEAR(v[2 * i].u, centreX / 10, 1e-4f) << i;
  }
  EXPECT_NEAR(v[2 * pairs - 2].u, 0.9f, 1e-4f);
}

TEST(RiverMesh, WidthRunsFromSegmentStartToEnd) {
  RiverStrip s = StraightStrip(4, false);
  s.points[0].width = 1;
  s.points[3].width = 3;
  s.points[1].width = s.points[2].width = 100;  // ignored
  int pairs = 0;
  std::vector<SceneVertex> v = Ribbon(s, &pairs);
  EXPECT_NEAR(v[1].z - v[0].z, 2 * (1 + 2.0f / 54), 1e-4f);
  EXPECT_NEAR(v[2 * pairs - 1].z - v[2 * pairs - 2].z, 6, 1e-4f);
}

}  // namespace

namespace {

TEST(RiverMesh, BuiltDuringTheFirstTwoFramesOnly) {
  ByteWriter w;
  w.I32(1);
  PutStrip(&w, 4, "water.tga", 20, 0);
  auto river = std::make_unique<River>();
  river->LoadRiver(nullptr, nullptr, w.data(), w.size());
  EXPECT_EQ(river->rebuildFrames, 2);
  river->UpdateRiver(0);
  RiverStrip& strip = river->strips[0];
  ASSERT_EQ(strip.pairCount, 55);
  std::vector<BYTE>* buffer = PoolVertexBytes(strip.mesh);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->size(), 55u * 6 * sizeof(SceneVertex));
  river->UpdateRiver(0);
  river->UpdateRiver(0);
  EXPECT_EQ(river->rebuildFrames, 0);

  // Rebuilding into a buffer the device refuses leaves the strip undrawn.
  TestDevice().refuseBuffers = true;
  BuildStripMesh(&strip, kRiverSamplesPerSegment);
  TestDevice().refuseBuffers = false;
  EXPECT_EQ(strip.pairCount, 0);
}

}  // namespace
