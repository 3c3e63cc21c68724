// The shape of the valley as the data files give it: camera paths clear of the ground, the
// trees and the models; objects standing on the ground; the waterfall, pool and river where
// the spray and the sound effects are placed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "media_tree.h"
#include "valley.h"

namespace {

// Where the camera can be: along every camera track, and at the stations of the watch and
// creature tracks.
std::vector<Vec3> CameraPositions(const TrackSet& set) {
  std::vector<Vec3> out;
  for (int k = 0; k < set.trackCount; ++k) {
    const CameraTrack& t = set.tracks[k];
    for (int s = 0; s < t.segmentCount; ++s) {
      if (t.points[3 * s].hasTarget && (t.watch || t.noCameraShot)) out.push_back(t.points[3 * s].target);
      if (t.watch || t.noCameraShot) continue;
      const BezierSegment seg = TrackSegment(t, s);
      for (int j = 0; j <= kTrackSamples; ++j) out.push_back(EvalBezier(1.0f - static_cast<float>(j) / kTrackSamples, seg));
    }
  }
  return out;
}

float Distance2D(float ax, float az, float bx, float bz) { return std::hypot(ax - bx, az - bz); }

}  // namespace

TEST(ContentScene, TracksHaveTheShapeTheDirectorExpects) {
  const Scene& s = Valley();
  ASSERT_TRUE(s.ok);
  ASSERT_EQ(s.tracks.trackCount, 33);
  int watch = 0;
  for (int k = 0; k < s.tracks.trackCount; ++k) {
    const CameraTrack& t = s.tracks.tracks[k];
    const bool creature = k == 0 || k == 2 || k == 4 || k == 5 || k == 6 || k == 7 || k == 32;
    EXPECT_EQ(t.noCameraShot, creature) << k;
    EXPECT_GE(t.pointCount, 4) << k;
    EXPECT_EQ((t.pointCount - 1) % 3, 0) << k;
    watch += t.watch;
    // Creature and watch shots stand at the target of each segment's start point.
    if (t.watch || (creature && k != 7)) {
      for (int seg = 0; seg < t.segmentCount; ++seg) EXPECT_TRUE(t.points[3 * seg].hasTarget) << k << " " << seg;
    }
  }
  EXPECT_EQ(watch, 2);
}

TEST(ContentScene, CameraKeepsAboveTheGroundAndInsideIt) {
  const Scene& s = Valley();
  ASSERT_TRUE(s.ok);
  const float halfX = s.terrain.sizeX / 2, halfZ = s.terrain.sizeZ / 2;
  size_t checked = 0;
  for (const Vec3& p : CameraPositions(s.tracks)) {
    EXPECT_LE(std::fabs(p.x), halfX) << p.x << " " << p.z;
    EXPECT_LE(std::fabs(p.z), halfZ) << p.x << " " << p.z;
    EXPECT_GE(p.y, HeightAt(s.terrain, p.x, p.z, 0) + 1.5f) << p.x << " " << p.y << " " << p.z;
    float g;
    if (GroundAt(s.terrain, p.x, p.z, g)) {
      EXPECT_GE(p.y, g + 1.5f) << p.x << " " << p.y << " " << p.z;
    }
    ++checked;
  }
  EXPECT_GT(checked, 3000u);
}

TEST(ContentScene, CameraNeverPassesThroughBigTreesOrModels) {
  const Scene& s = Valley();
  ASSERT_TRUE(s.ok);
  const std::vector<Vec3> camera = CameraPositions(s.tracks);
  int big = 0;
  for (int i = 0; i < s.forest.recordCount; ++i) {
    const BillboardRecord& t = s.forest.records[i];
    if (!BigTree(t)) continue;
    ++big;
    // The picture spans 2 size across, 1.5 size below the anchor to 0.5 size above.
    for (const Vec3& p : camera) {
      const bool level = p.y > t.y - 1.5f * t.size && p.y < t.y + 0.5f * t.size;
      ASSERT_FALSE(level && Distance2D(p.x, p.z, t.x, t.z) < t.size * 0.8f)
          << "tree at " << t.x << " " << t.z << " camera " << p.x << " " << p.y << " " << p.z;
    }
  }
  EXPECT_GE(big, 40);
  for (int i = 0; i < s.map.objectCount; ++i) {
    const MapObject& o = s.map.objects[i];
    if (o.trackIndex >= 0) continue;
    const Model& m = s.map.slots[o.modelIndex].model;
    // Scaled to its size in height with the box centred on the position, turned about y: the
    // test uses the circle around the box.
    const float k = o.size / (m.boundsMax.y - m.boundsMin.y);
    const float radius = 0.5f * k * std::hypot(m.boundsMax.x - m.boundsMin.x, m.boundsMax.z - m.boundsMin.z);
    for (const Vec3& p : camera) {
      const bool level = std::fabs(p.y - o.position.y) < o.size / 2 + 0.2f;
      ASSERT_FALSE(level && Distance2D(p.x, p.z, o.position.x, o.position.z) < radius + 0.2f)
          << s.map.slots[o.modelIndex].emdName << " camera " << p.x << " " << p.y << " " << p.z;
    }
  }
}

TEST(ContentScene, StaticObjectsStandOnTheGround) {
  const Scene& s = Valley();
  ASSERT_TRUE(s.ok);
  int statics = 0, creatures = 0, filmable = 0;
  for (int i = 0; i < s.map.objectCount; ++i) {
    const MapObject& o = s.map.objects[i];
    if (o.trackIndex >= 0) {
      ++creatures;
      filmable += o.mayBeFilmed == 1;
      continue;
    }
    ++statics;
    float g = 0;
    ASSERT_TRUE(GroundAt(s.terrain, o.position.x, o.position.z, g));
    // The model's box is centred on the position and size high.
    EXPECT_NEAR(o.position.y - o.size / 2, g, 0.3f) << s.map.slots[o.modelIndex].emdName;
  }
  EXPECT_EQ(statics, 20);
  EXPECT_EQ(creatures, 19);
  EXPECT_EQ(filmable, 3);
  for (int i = 0; i < s.forest.recordCount; ++i) {
    const BillboardRecord& t = s.forest.records[i];
    float g = 0;
    ASSERT_TRUE(GroundAt(s.terrain, t.x, t.z, g));
    // The anchor sits 1.5 size above the picture's bottom edge, the trunk's foot a little higher.
    const float foot = t.y - 1.5f * t.size;
    EXPECT_LT(foot, g) << t.x << " " << t.z;
    EXPECT_GT(foot + 0.2f * t.size, g) << t.x << " " << t.z;
    EXPECT_GT(g, 0.0f) << "tree in the water at " << t.x << " " << t.z;
  }
}

TEST(ContentScene, WaterfallPoolAndRiverMeetTheSprayAndSounds) {
  const Scene& s = Valley();
  ASSERT_TRUE(s.ok);
  float g = 0;
  // The spray starts on the lip at (33, 28, z -7 .. -2): ground just under it, falling away west.
  for (float z = -7; z <= -2; z += 1) {
    ASSERT_TRUE(GroundAt(s.terrain, 33.0f, z, g));
    EXPECT_NEAR(g, 27.6f, 0.8f) << z;
    // Each particle runs down x = 33 - s, y = 28 - s^2: nothing of the cliff stands in its way.
    for (float t = 0.5f; t * t < 28.0f; t += 0.25f) {
      ASSERT_TRUE(GroundAt(s.terrain, 33.0f - t, z, g));
      EXPECT_LT(g, 28.0f - t * t + 0.3f) << "s " << t << " z " << z;
    }
  }
  // Pool at (28, 0, -4) and the river along z = -3 carry water: ground below the surface.
  for (const Vec3& p : {Vec3{28, 0, -4}, Vec3{-10, 0, -3}, Vec3{-33, 0, -3}, Vec3{31.1f, 1.25f, -2.58f}}) {
    ASSERT_TRUE(GroundAt(s.terrain, p.x, p.z, g));
    EXPECT_LT(g, 0.0f) << p.x << " " << p.z;
  }
  // The river's strips cover those points: each lies within the half width of a strip's curve.
  struct Sample {
    Vec3 p;
    float w;
  };
  std::vector<Sample> samples;
  for (const RiverRecord& strip : s.river) {
    for (size_t seg = 0; 3 * seg + 3 < strip.points.size(); ++seg) {
      const float* q[4] = {strip.points[3 * seg].data(), strip.points[3 * seg + 1].data(), strip.points[3 * seg + 2].data(),
                           strip.points[3 * seg + 3].data()};
      const BezierSegment b{{q[0][0], q[0][1], q[0][2]}, {q[1][0], q[1][1], q[1][2]}, {q[2][0], q[2][1], q[2][2]},
                            {q[3][0], q[3][1], q[3][2]}};
      for (int j = 0; j <= 50; ++j) {
        const float t = static_cast<float>(j) / 50;
        samples.push_back({EvalBezier(1 - t, b), q[0][3] + t * (q[3][3] - q[0][3])});
      }
    }
  }
  for (const Vec3& p : {Vec3{28, 0, -4}, Vec3{-10, 0, -3}, Vec3{-33, 0, -3}}) {
    bool covered = false;
    for (const Sample& q : samples) covered |= q.p.y < 1.0f && Distance2D(p.x, p.z, q.p.x, q.p.z) < q.w;
    EXPECT_TRUE(covered) << p.x;
  }
  // Birds sing in forests: big trees stand near each of their places.
  for (const Vec3& p : {Vec3{-5.29f, 3.5f, -74.21f}, Vec3{-29.89f, 9, 58.39f}, Vec3{-48.45f, 6.15f, -50.41f}}) {
    int near = 0;
    for (int i = 0; i < s.forest.recordCount; ++i) {
      near += BigTree(s.forest.records[i]) && Distance2D(p.x, p.z, s.forest.records[i].x, s.forest.records[i].z) < 20;
    }
    EXPECT_GE(near, 5) << p.x << " " << p.z;
  }
}
