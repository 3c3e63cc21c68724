// CPU cost of the scene objects' own work: merging a large model's vertices at load, skinning
// a fish-sized creature per frame, building the river ribbons and scattering the grass. Prints
// milliseconds (or microseconds) per operation; no device is involved.
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <vector>

#include "scene/grass.h"
#include "scene/model.h"
#include "scene/model_animation.h"
#include "scene/river.h"
#include "scene/terrain.h"
#include "scene/tests/emd_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times all repeats as one span and divides, so the clock is read only twice; there is no warm-up,
// and the first call's extra cost is part of the mean.
template <typename F>
double MicrosecondsPer(int repeats, F&& f) {
  auto start = Clock::now();
  for (int i = 0; i < repeats; ++i) f();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / repeats;
}

// A grid mesh of about the largest shipped size (7782 faces) with shared corners.
EmdFile LargeModel() {
  EmdMesh m;
  const int n = 63;  // 62 x 62 cells, two faces each: 7688 faces
  for (int z = 0; z < n; ++z) {
    for (int x = 0; x < n; ++x) {
      m.positions.push_back({float(x), float((x * z) % 7), float(z)});
      m.uvs.push_back({x / float(n), z / float(n)});
    }
  }
  // One normal serves the whole grid, which is why every normal face below is 0, 0, 0.
  m.normals = {{0, 1, 0}};
  for (int z = 0; z + 1 < n; ++z) {
    for (int x = 0; x + 1 < n; ++x) {
      // Corners of one cell in the row-major grid: x = 2, z = 1 gives a = 65, b = 66, c = 128, d =
      // 129, and the two faces share the diagonal a-d.
      int a = z * n + x, b = a + 1, c = a + n, d = c + 1;
      m.positionFaces.push_back({a, b, d});
      m.positionFaces.push_back({a, d, c});
      m.uvFaces.push_back({a, b, d});
      m.uvFaces.push_back({a, d, c});
      m.normalFaces.push_back({0, 0, 0});
      m.normalFaces.push_back({0, 0, 0});
    }
  }
  EmdFile f;
  f.meshes = {m};
  return f;
}

// 18 bones, 418 positions and 325 normals with two influences each, like the fish.
EmdFile FishModel() {
  EmdFile f;
  for (int b = 0; b < 18; ++b) f.bones.push_back("bone");
  EmdMesh m;
  for (int i = 0; i < 418; ++i) {
    m.positions.push_back({float(i % 20), float(i / 20), 0});
    // The two weights add up to 1, and the modulo wraps the second bone: position 17 hangs on
    // bones 17 and 0.
    m.positionInfluences.push_back({{i % 18, 0.6f, 1, 0, 0}, {(i + 1) % 18, 0.4f, 0, 1, 0}});
  }
  for (int i = 0; i < 325; ++i) {
    m.normals.push_back({0, 0, 1});
    m.normalInfluences.push_back({{i % 18, 0.6f, 0, 0, 1}, {(i + 5) % 18, 0.4f, 0, 1, 0}});
  }
  // Each face takes three fresh positions, the last being 414, 415, 416; normals are fewer, so
  // their indices wrap at 325.
  for (int i = 0; i + 2 < 418; i += 3) {
    m.positionFaces.push_back({i, i + 1, i + 2});
    m.normalFaces.push_back({i % 325, (i + 1) % 325, (i + 2) % 325});
  }
  f.meshes = {m};
  return f;
}

// Writes two numbers, then for each bone a track of three-float keys and one of four-float keys,
// each track led by its key count.
ByteWriter FishAnimation() {
  ByteWriter w;
  w.I32(2666).I32(100);
  for (int b = 0; b < 18; ++b) {
    for (int part = 0; part < 2; ++part) {
      w.I32(28);
      for (int k = 0; k < 28; ++k) {
        // Keys 0 to 26 fall at 0, 100, ... 2600; the last is put at 2666, the first number written
        // above, instead of 2700.
        w.I32(k < 27 ? 100 * k : 2666);
        if (part == 0) {
          w.Floats({0.1f * k, 0, 0});
        } else {
          w.Floats({0, 0.1f * (k % 3), 0, 1});
        }
      }
    }
  }
  return w;
}

}  // namespace

// Each section builds its input before the timed lambda, so writing the model bytes and filling
// the structures stay out of the figures.
int main() {
  ByteWriter large = LargeModel().Write();
  auto model = std::make_unique<Model>();
  double load = MicrosecondsPer(5, [&] { LoadModel(model.get(), large.data(), large.size()); });
  printf("model load, 7688 faces merged:   %8.2f ms\n", load / 1000);

  ByteWriter fish = FishModel().Write(), animation = FishAnimation();
  auto creature = std::make_unique<Model>();
  LoadModel(creature.get(), fish.data(), fish.size());
  LoadAnimation(creature.get(), animation.data(), animation.size());
  float clock = 0;
  double pose = MicrosecondsPer(2000, [&] {
    // Time moves on with each run, to about 33400 after 2000, so successive runs ask for different
    // poses.
    clock += 16.7f;
    SetAnimationTime(creature.get(), clock);
    PoseModel(creature.get(), 0);
  });
  printf("creature pose and skin, 18 bones: %8.2f us\n", pose);

  auto river = std::make_unique<River>();
  river->stripCount = 4;
  const int points[4] = {10, 10, 4, 7};
  for (int s = 0; s < 4; ++s) {
    RiverStrip& strip = river->strips[s];
    strip.pointCount = static_cast<uint16_t>(points[s]);
    strip.textureLength = 15;
    // The third coordinate runs 0, 1, 4, 4, 1 and repeats, so the strip bends instead of lying
    // straight.
    for (int i = 0; i < points[s]; ++i) strip.points[i] = {5.0f * i, 0, float(i * i % 5), 2};
  }
  // One buffer serves all four strips: each call starts at its front and gets its full size as the
  // limit.
  std::vector<SceneVertex> ribbon(kRiverSamplesPerSegment * 6 * 3);
  double strips = MicrosecondsPer(2000, [&] {
    for (int s = 0; s < 4; ++s) {
      WriteStripVertices(river->strips[s], kRiverSamplesPerSegment, ribbon.data(), static_cast<int>(ribbon.size()));
    }
  });
  printf("river ribbons, 4 strips:          %8.2f us\n", strips);

  auto terrain = std::make_unique<Terrain>();
  terrain->nx = 15, terrain->nz = 20, terrain->sizeX = 150, terrain->sizeZ = 200;
  // 15 columns have 14 gaps and 20 rows have 19, so the outer points land on the edges, x = -75 to
  // 75 and z = 100 to -100.
  terrain->cellX = 150.0f / 14, terrain->cellZ = 200.0f / 19;
  for (int r = 0; r < 20; ++r) {
    for (int c = 0; c < 15; ++c) terrain->points[c + 15 * r] = {1, -75 + terrain->cellX * c, 3, 100 - terrain->cellZ * r, 255};
  }
  auto grass = std::make_unique<GrassField>();
  grass->patchCount = 94;
  // Patches stand ten to a row, inside the terrain's edges: p = 93 gives x = -24, z = 72 and a
  // last field of 25.
  for (int p = 0; p < 94; ++p) grass->patches[p] = {-60.0f + (p % 10) * 12, 0, -90.0f + (p / 10) * 18, 16 + p % 21};
  std::vector<GrassVertex> tuft(kGrassVerticesPerTuft);
  // A fixed seed makes whatever is drawn from rand() repeat from one program run to the next.
  srand(1);
  double scatter = MicrosecondsPer(20, [&] {
    ScatterGrass(grass.get(), *terrain, true);
    for (const GrassSection& s : grass->sections) {
      // Each tuft overwrites the one before, so the time covers making the vertices but not
      // storing a whole field.
      for (const Vec3& base : s.tufts) WriteTuftVertices(base, 2, tuft.data());
    }
  });
  size_t tufts = 0;
  for (const GrassSection& s : grass->sections) tufts += s.tufts.size();
  printf("grass scatter and tufts (%zu):   %8.2f ms\n", tufts, scatter / 1000);
  return 0;
}
