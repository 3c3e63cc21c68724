// Shots that never stare into a wall. Every shot of the playlist is run as the director runs it
// (the program's own director and path follower, the creatures moving), at steps of a tenth of
// a second, and a grid of rays through the picture measures how much of the view lies nearer
// than a few units, and how much within 15: the drawn ground, the placed models' boxes and the
// billboard trees where their picture is solid enough to pass the alpha test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "scene/camera_director.h"
#include "valley.h"

namespace {

constexpr float kNear = 6.0f;             // world units: nearer than this reads as a wall
constexpr float kMostOfTheView = 1.0f / 3;
constexpr float kMoment = 10.0f;          // time units (1 s): longer than a glance
// A view shut in by ground, rock or trees all within this reach shows no landscape at all
// (the river's bed does not count: the picture shows its water there, what fish shots film).
constexpr float kShutIn = 15.0f;
constexpr float kAllOfTheView = 0.9f;
constexpr float kLongLook = 20.0f;        // time units (2 s)
constexpr float kStep = 1.0f;             // time units between looks
constexpr int kRaysX = 20, kRaysY = 15;
// The scene's projection: 54 by 44 degrees.
const float kTanHalfX = std::tan(0.9424778f / 2), kTanHalfY = std::tan(0.7679449f / 2);

struct Triangle {
  Vec3 a, b, c;
  float minX, maxX, minZ, maxZ;
};

struct Cylinder {  // a placed model: the circle around its turned box, size high
  float x, z, radius, bottom, top;
};

struct Blockers {
  std::vector<Triangle> ground;
  std::vector<Cylinder> models;
  Picture trees[10];
  int treeAlphaCut[10] = {};  // texture alpha that survives the billboard's alpha test
};

Blockers BlockersOf(const Scene& s) {
  Blockers b;
  const Terrain& t = s.terrain;
  for (int r = 0; r + 1 < t.nz; ++r) {
    for (int c = 0; c + 1 < t.nx; ++c) {
      Vec3 tri[2][3];
      CellTriangles(t, c, r, tri);
      for (auto& q : tri) {
        b.ground.push_back({q[0], q[1], q[2], std::min({q[0].x, q[1].x, q[2].x}), std::max({q[0].x, q[1].x, q[2].x}),
                            std::min({q[0].z, q[1].z, q[2].z}), std::max({q[0].z, q[1].z, q[2].z})});
      }
    }
  }
  for (int i = 0; i < s.map.objectCount; ++i) {
    const MapObject& o = s.map.objects[i];
    if (o.trackIndex >= 0) continue;  // creatures: what the creature shots look at
    const Model& m = s.map.slots[o.modelIndex].model;
    const float k = o.size / (m.boundsMax.y - m.boundsMin.y);
    const float radius = 0.5f * k * std::hypot(m.boundsMax.x - m.boundsMin.x, m.boundsMax.z - m.boundsMin.z);
    b.models.push_back({o.position.x, o.position.z, radius, o.position.y - o.size / 2, o.position.y + o.size / 2});
  }
  for (int type = 0; type < 10; ++type) {
    LoadPicture("media453/Texture/tree0" + std::to_string(type) + ".tga", b.trees[type]);
    const int vertexAlpha = static_cast<int>(TreeColour(type) >> 24);
    b.treeAlphaCut[type] = (48 * 255 + vertexAlpha - 1) / vertexAlpha;
  }
  return b;
}

Vec3 Along(Vec3 o, Vec3 d, float t) { return Vec3Add(o, Vec3Scale(t, d)); }

// Nearest hit along a unit ray within kShutIn, or kShutIn when nothing is that close.
float NearestHit(const Blockers& b, const Scene& s, const std::vector<const Triangle*>& ground,
                 const std::vector<int>& trees, Vec3 eye, Vec3 dir, Vec3 right, Vec3 up, Vec3 forward) {
  float best = kShutIn;
  for (const Triangle* t : ground) {  // Moeller-Trumbore, both faces
    const Vec3 e1 = Vec3Sub(t->b, t->a), e2 = Vec3Sub(t->c, t->a);
    const Vec3 p = Vec3Cross(dir, e2);
    const float det = Vec3Dot(e1, p);
    if (std::fabs(det) < 1e-8f) continue;
    const Vec3 o = Vec3Sub(eye, t->a);
    const float u = Vec3Dot(o, p) / det;
    if (u < 0 || u > 1) continue;
    const Vec3 q = Vec3Cross(o, e1);
    const float v = Vec3Dot(dir, q) / det;
    if (v < 0 || u + v > 1) continue;
    const float hit = Vec3Dot(e2, q) / det;
    if (hit > 0 && hit < best) best = hit;
  }
  for (const Cylinder& c : b.models) {
    const float ox = eye.x - c.x, oz = eye.z - c.z;
    const float a = dir.x * dir.x + dir.z * dir.z, bb = 2 * (ox * dir.x + oz * dir.z);
    const float cc = ox * ox + oz * oz - c.radius * c.radius;
    float enter = 0;
    if (cc > 0) {  // outside the circle: where the ray enters it
      const float disc = bb * bb - 4 * a * cc;
      if (a < 1e-8f || disc < 0) continue;
      enter = (-bb - std::sqrt(disc)) / (2 * a);
      if (enter < 0) continue;
    }
    const float y = eye.y + dir.y * enter;
    if (enter < best && y >= c.bottom && y <= c.top) best = enter;
  }
  // A billboard lies in the plane through its anchor parallel to the screen, 2 size across,
  // from 1.5 size below the anchor to 0.5 size above along the camera's up axis.
  const float along = Vec3Dot(dir, forward);
  for (int i : trees) {
    const BillboardRecord& t = s.forest.records[i];
    const Vec3 anchor{t.x, t.y, t.z};
    const float hit = Vec3Dot(Vec3Sub(anchor, eye), forward) / along;
    if (hit <= 0 || hit >= best) continue;
    const Vec3 local = Vec3Sub(Along(eye, dir, hit), anchor);
    const float lx = Vec3Dot(local, right) / t.size, ly = Vec3Dot(local, up) / t.size;
    if (lx < -1 || lx > 1 || ly < -1.5f || ly > 0.5f) continue;
    const Picture& p = b.trees[t.type];
    const float inset = 7.0f / 256;
    const float u = inset + (lx + 1) / 2 * (1 - 2 * inset), v = inset + (0.5f - ly) / 2 * (1 - 2 * inset);
    const int px = std::clamp(static_cast<int>(u * static_cast<float>(p.width)), 0, p.width - 1);
    const int py = std::clamp(static_cast<int>(v * static_cast<float>(p.height)), 0, p.height - 1);
    if (p.channels == 4 && p.At(px, py, 3) >= b.treeAlphaCut[t.type]) best = hit;
  }
  return best;
}

struct Look {
  float nearShare;  // of the picture nearer than kNear
  float shutShare;  // nearer than kShutIn, out of the water
};

Look LookFrom(const Blockers& b, const Scene& s, Vec3 eye, float heading, float pitch) {
  const float reach = kShutIn + 0.5f;
  std::vector<const Triangle*> ground;
  for (const Triangle& t : b.ground) {
    if (eye.x > t.minX - reach && eye.x < t.maxX + reach && eye.z > t.minZ - reach && eye.z < t.maxZ + reach) {
      ground.push_back(&t);
    }
  }
  std::vector<int> trees;
  for (int i = 0; i < s.forest.recordCount; ++i) {
    const BillboardRecord& t = s.forest.records[i];
    if (std::hypot(t.x - eye.x, t.z - eye.z) < kShutIn + 2 * t.size) trees.push_back(i);
  }
  const Vec3 forward = DirectionFromAngles(heading, pitch);
  const Vec3 right = Vec3Normalize(Vec3Cross(Vec3{0, 1, 0}, forward));
  const Vec3 up = Vec3Cross(forward, right);
  int near = 0, shut = 0;
  for (int j = 0; j < kRaysY; ++j) {
    for (int i = 0; i < kRaysX; ++i) {
      const float sx = (2 * (static_cast<float>(i) + 0.5f) / kRaysX - 1) * kTanHalfX;
      const float sy = (1 - 2 * (static_cast<float>(j) + 0.5f) / kRaysY) * kTanHalfY;
      const Vec3 dir = Vec3Normalize(Vec3Add(forward, Vec3Add(Vec3Scale(sx, right), Vec3Scale(sy, up))));
      const float hit = NearestHit(b, s, ground, trees, eye, dir, right, up, forward);
      near += hit < kNear;
      shut += hit < kShutIn && eye.y + dir.y * hit > 0;
    }
  }
  const float rays = kRaysX * kRaysY;
  return {static_cast<float>(near) / rays, static_cast<float>(shut) / rays};
}

struct ShotFigures {
  std::string name;
  float worstFill = 0;  // the largest near share of any look
  float longest = 0;    // time units in a row with more than kMostOfTheView near
  float longestShut = 0;  // time units in a row with more than kAllOfTheView shut in
  float length = 0;     // time units until the shot ends
};

void Cut(void* ended) { *static_cast<bool*>(ended) = true; }

// Runs one shot from its start to its end as the frame loop does: creatures, then the camera.
ShotFigures WalkShot(const Scene& valley, const Blockers& b, ShotEntry entry) {
  static TrackSet tracks;
  static SceneMap map;
  static bool copied = false;
  if (!copied) {
    map = valley.map;
    copied = true;
  }
  tracks = valley.tracks;
  std::copy(valley.map.objects, valley.map.objects + valley.map.objectCount, map.objects);
  map.tracks = &tracks;
  map.creaturesMove = true;
  bool ended = false;
  CameraDirector d;
  d.tracks = &tracks;
  d.map = &map;
  StartDirector(&d);
  d.playlist[0] = entry;
  d.playlistCount = 1;
  d.playlistPos = 0;
  StartShot(&d, entry);
  d.cut = Cut;
  d.cutContext = &ended;

  ShotFigures f;
  f.name = (entry.kind == kCreatureShot ? "creature object " : "track ") + std::to_string(entry.index);
  float run = 0, shutRun = 0;
  while (f.length < 3000) {
    MoveCreatures(&map, kStep);
    StepCamera(&d, kStep);
    if (ended) break;
    f.length += kStep;
    const Look look = LookFrom(b, valley, d.eye, d.heading, d.pitch);
    f.worstFill = std::max(f.worstFill, look.nearShare);
    run = look.nearShare > kMostOfTheView ? run + kStep : 0;
    f.longest = std::max(f.longest, run);
    shutRun = look.shutShare > kAllOfTheView ? shutRun + kStep : 0;
    f.longestShut = std::max(f.longestShut, shutRun);
  }
  return f;
}

std::vector<ShotEntry> EveryShot(const Scene& s) {
  std::vector<ShotEntry> shots;
  for (int t = 0; t < s.tracks.trackCount; ++t) {
    if (!s.tracks.tracks[t].noCameraShot) shots.push_back({t, kTrackShot});
  }
  for (int i = 0; i < s.map.objectCount; ++i) {
    if (s.map.objects[i].mayBeFilmed != 0) shots.push_back({i, kCreatureShot});
  }
  return shots;
}

}  // namespace

// No shot fills a third of the picture with something nearer than a few units for longer than
// a moment, nor shuts nine tenths of it in within 15 units (staring down at the ground, into a
// slope or a wood) for longer than two seconds; every shot ends (its track wraps) within five
// minutes.
TEST(ContentShots, NoShotStaresIntoAWall) {
  const Scene& s = Valley();
  ASSERT_TRUE(s.ok);
  const Blockers b = BlockersOf(s);
  const std::vector<ShotEntry> shots = EveryShot(s);
  ASSERT_GE(shots.size(), 20u);
  for (const ShotEntry& e : shots) {
    const ShotFigures f = WalkShot(s, b, e);
    std::printf("%-20s length %6.1f s  worst near share %4.2f  longest over a third %4.1f s  shut in %4.1f s\n",
                f.name.c_str(), f.length / 10, f.worstFill, f.longest / 10, f.longestShut / 10);
    EXPECT_LT(f.length, 3000) << f.name;
    EXPECT_LE(f.longest, kMoment) << f.name;
    EXPECT_LE(f.longestShut, kLongLook) << f.name;
  }
}

// The check itself sees a wall: a camera a unit in front of the cliff, facing it, is mostly near
// and shut in, and a camera high above the valley looking along it is neither.
TEST(ContentShots, NearShareSeesTheCliffAndNotTheSky) {
  const Scene& s = Valley();
  ASSERT_TRUE(s.ok);
  const Blockers b = BlockersOf(s);
  float cliff = 0;
  ASSERT_TRUE(GroundAt(s.terrain, 21.4f, 40.0f, cliff));
  const Look wall = LookFrom(b, s, Vec3{20.0f, cliff, 40.0f}, 0, 0);
  EXPECT_GT(wall.nearShare, 0.6f);
  EXPECT_GT(wall.shutShare, 0.9f);
  const Look open = LookFrom(b, s, Vec3{-40.0f, 60.0f, 0.0f}, 0, 0);
  EXPECT_LT(open.nearShare, 0.01f);
  EXPECT_LT(open.shutShare, 0.01f);
}
