// Loading of the valley for the content tests, and the drawn ground's height.
#include "valley.h"

#include <cmath>
#include <string>

// Builds one shared scene from the generated media and finds the ground's height at a point of it.
// Valley runs the loaders in turn on a single byte buffer and sums up the outcome in the scene's
// ok flag, which callers check before using the rest. For heights, GroundAt picks candidate cells,
// InCell tests a cell, and CellTriangles supplies the two triangles it tests.
const Scene& Valley() {
  // The static initialiser runs on the first call only, and the scene is never deleted, so
  // references to it hold until the process ends.
  static Scene* s = [] {
    auto* scene = new Scene;
    std::vector<uint8_t> b;
    bool ok = ReadMedia("media453/Data/Land.eld", b);
    ReadTerrain(&scene->terrain, b.data(), static_cast<DWORD>(b.size()));
    ok = ok && ReadMedia("media453/Data/Cam_Tracks.evd", b);
    InitTrackSet(&scene->tracks);
    LoadTracks(&scene->tracks, b.data(), static_cast<DWORD>(b.size()));
    ok = ok && ReadMedia("media453/Data/Map.emp", b);
    ReadSceneMap(&scene->map, b.data(), static_cast<DWORD>(b.size()));
    // The map has to be read first, since its slots name the model files.
    for (int i = 0; i < scene->map.modelCount && ok; ++i) {
      MapModelSlot& slot = scene->map.slots[i];
      ok = ReadMedia(std::string("media453/Models/") + slot.emdName, b) &&
           LoadModel(&slot.model, b.data(), static_cast<DWORD>(b.size())) == S_OK;
    }
    ok = ok && ReadMedia("media453/Data/Billboard.ebl", b);
    LoadBillboards(&scene->forest, b.data(), static_cast<DWORD>(b.size()));
    ok = ok && ReadMedia("media453/Data/Road.erd", b);
    scene->ok = ok && ReadRoad(b, scene->river) && scene->forest.recordCount > 0;
    return scene;
  }();
  return *s;
}

// Even cells are cut from (c, r) to (c + 1, r + 1), odd ones along the other diagonal. Nothing is
// range-checked: c + 1 must stay below nx and r + 1 below nz.
void CellTriangles(const Terrain& t, int c, int r, Vec3 tri[2][3]) {
  auto p = [&](int pc, int pr) { const TerrainPoint& q = t.points[pc + pr * t.nx]; return Vec3{q.x, q.y, q.z}; };
  if ((c + r) % 2 == 0) {
    tri[0][0] = p(c, r); tri[0][1] = p(c + 1, r); tri[0][2] = p(c + 1, r + 1);
    tri[1][0] = p(c, r + 1); tri[1][1] = p(c, r); tri[1][2] = p(c + 1, r + 1);
  } else {
    tri[0][0] = p(c, r + 1); tri[0][1] = p(c, r); tri[0][2] = p(c + 1, r);
    tri[1][0] = p(c, r + 1); tri[1][1] = p(c + 1, r); tri[1][2] = p(c + 1, r + 1);
  }
}

namespace {

// Solves for the weights a, b and 1 - a - b of the corners in the xz plane, then blends their
// heights: weights 0.25, 0.25 and 0.5 on heights 0, 4 and 8 give 5. The small tolerance keeps
// points on a shared edge from slipping between triangles. Sets y only on a hit.
bool InCell(const Terrain& t, int c, int r, float x, float z, float& y) {
  Vec3 tri[2][3];
  CellTriangles(t, c, r, tri);
  for (auto& q : tri) {
    const float d = (q[1].z - q[2].z) * (q[0].x - q[2].x) + (q[2].x - q[1].x) * (q[0].z - q[2].z);
    if (std::fabs(d) < 1e-9f) continue;
    const float a = ((q[1].z - q[2].z) * (x - q[2].x) + (q[2].x - q[1].x) * (z - q[2].z)) / d;
    const float b = ((q[2].z - q[0].z) * (x - q[2].x) + (q[0].x - q[2].x) * (z - q[2].z)) / d;
    if (a < -1e-4f || b < -1e-4f || a + b > 1 + 1e-4f) continue;
    y = a * q[0].y + b * q[1].y + (1 - a - b) * q[2].y;
    return true;
  }
  return false;
}

}  // namespace

bool GroundAt(const Terrain& t, float x, float z, float& y) {
  // Moved points stay near their lattice place: look around the lattice cell first.
  const int col = static_cast<int>(std::floor((x + t.sizeX / 2) / t.cellX));
  // Rows count up as z falls: with sizeZ 100 and cellZ 10, z = 35 gives 1.5, so row 1.
  const int row = static_cast<int>(std::floor((t.sizeZ / 2 - z) / t.cellZ));
  for (int ring = 0; ring <= 1; ++ring) {
    for (int r = row - ring; r <= row + ring; ++r) {
      for (int c = col - ring; c <= col + ring; ++c) {
        if (c < 0 || r < 0 || c + 1 >= t.nx || r + 1 >= t.nz) continue;
        // Keeps only the ring's rim, as its middle was tested in the pass before.
        if (std::abs(c - col) != ring && std::abs(r - row) != ring) continue;
        if (InCell(t, c, r, x, z, y)) return true;
      }
    }
  }
  // A point the near cells miss costs a scan of the whole grid before the answer is false.
  for (int r = 0; r + 1 < t.nz; ++r) {
    for (int c = 0; c + 1 < t.nx; ++c) {
      if (InCell(t, c, r, x, z, y)) return true;
    }
  }
  return false;
}
