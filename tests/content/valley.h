// The valley as the program's own loaders read it from the generated media, shared by the
// content tests: terrain, tracks, scene map with its models (geometry only, no device),
// billboard trees and the river's strips.
#pragma once
#include <vector>

#include "media_tree.h"
#include "scene/billboards.h"
#include "scene/camera_tracks.h"
#include "scene/model.h"
#include "scene/scene_map.h"
#include "scene/terrain.h"

struct Scene {
  Terrain terrain;
  TrackSet tracks;
  SceneMap map;
  BillboardForest forest;
  std::vector<RiverRecord> river;
  bool ok = false;
};

// Loaded once; the shot walk works on copies of the tracks and the map.
const Scene& Valley();

// Big trees: the types whose pictures stand tens of units high.
inline bool BigTree(const BillboardRecord& t) { return t.type >= 3 && t.type <= 5; }

// Height of the drawn ground: the triangles as the terrain splits its cells (by the parity of
// column + row), through the points' real positions. False outside the ground.
bool GroundAt(const Terrain& t, float x, float z, float& y);

// The two triangles of cell (c, r) in the terrain's split, corners as positions.
void CellTriangles(const Terrain& t, int c, int r, Vec3 tri[2][3]);
