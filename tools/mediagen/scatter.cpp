// Rejection sampling of grass patches and billboards against the scatter rules.
#include "scatter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "bezier_path.h"
#include "byte_writer.h"
#include "random.h"

namespace {

struct Circle {
  float x, z, r;
};

// One line of the scatter source. Empty textures allow every ground texture, and an empty near
// list means the whole ground. ParseRule replaces the slope, river and path values with its own
// defaults when a line leaves them out.
struct Rule {
  int type = -1;  // -1: grass
  int count = 0;
  float sizeMin = 1, sizeMax = 1;
  float heightMin = -1e9f, heightMax = 1e9f, slopeMax = 1.0f, riverGap = 8.0f, pathGap = 1.0f;
  std::vector<std::string> textures;
  std::vector<Circle> near;
  uint32_t seed = 1;
};

// Distances to the river are measured in plan only, so y in riverLine is free to carry the
// half-width.
struct Obstacles {
  std::vector<V3> camera;      // points the camera passes (tracks and stations)
  std::vector<V3> riverLine;   // sampled centre lines, with half-width in y
};

// Empty pieces are kept and the result has at least one element: "a,,b" gives three pieces and an
// empty string gives one.
std::vector<std::string> SplitCommas(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t comma = s.find(',', start);
    // Without a further comma, npos minus start still exceeds what is left, so substr takes the
    // rest of the string.
    out.push_back(s.substr(start, comma - start));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

// A count of zero or less returns false, which Scatter reports as a bad line. Grass keeps type -1,
// the mark that later separates it from trees.
bool ParseRule(SourceFile& src, const SourceLine& line, Rule& r) {
  if (line.words[0] == "trees") r.type = static_cast<int>(src.Option(line, "type", 0));
  r.count = static_cast<int>(src.Option(line, "count", 0));
  r.seed = static_cast<uint32_t>(src.Option(line, "seed", 1));
  r.slopeMax = src.Option(line, "slope", 0.6f);
  r.riverGap = src.Option(line, "river", 8.0f);
  r.pathGap = src.Option(line, "path", 1.5f);
  for (const std::string& w : line.words) {
    const size_t eq = w.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = w.substr(0, eq);
    const std::vector<std::string> parts = SplitCommas(w.substr(eq + 1));
    if (key == "textures") {
      r.textures = parts;
    } else if ((key == "size" || key == "height" || key == "near") && parts.size() >= 2) {
      std::vector<float> v;
      for (const std::string& p : parts) v.push_back(std::strtof(p.c_str(), nullptr));
      if (key == "size") {
        r.sizeMin = v[0];
        r.sizeMax = v[1];
      } else if (key == "height") {
        r.heightMin = v[0];
        r.heightMax = v[1];
      } else if (v.size() == 3) {
        // Every near= word adds a circle, so a line may name several areas.
        r.near.push_back({v[0], v[1], v[2]});
      } else {
        src.Fail(line, "near= takes x,z,radius");
      }
    }
  }
  return r.count > 0;
}

// The distance is to the bank, not the centre line, and is negative in the water: 3 from the
// centre with half-width 5 gives -2. Without a river it stays huge, so the gap test passes.
float DistanceToRiver(const Obstacles& ob, float x, float z) {
  float best = 1e9f;
  for (const V3& p : ob.riverLine) best = std::min(best, std::hypot(p.x - x, p.z - z) - p.y);
  return best;
}

// Whether something of radius `radius` and height `top` above `base` at (x, z) stays clear of
// every camera position.
bool ClearOfCamera(const Obstacles& ob, float x, float z, float base, float top, float radius) {
  for (const V3& c : ob.camera) {
    // Camera points more than one unit below the base or above the top cannot hit the thing, so a
    // high flight over a tree does not forbid it.
    if (c.y < base - 1.0f || c.y > top + 1.0f) continue;
    if (std::hypot(c.x - x, c.z - z) < radius) return false;
  }
  return true;
}

// The test is made in plan against boxes grown by gap on all sides. Objects with a track of zero
// or more are skipped and block nothing.
bool ClearOfObjects(const std::vector<PlacedObject>& objects, float x, float z, float gap) {
  for (const PlacedObject& o : objects) {
    if (o.track >= 0) continue;
    if (x > o.boxMin.x - gap && x < o.boxMax.x + gap && z > o.boxMin.z - gap && z < o.boxMax.z + gap) return false;
  }
  return true;
}

// The program places each tuft at its lattice height; keep patches where that agrees with the
// drawn ground so no tuft floats or sinks.
bool LatticeAgrees(const TerrainGrid& g, float x, float z, float radius) {
  // Eight points at 45 degree steps around the circle, then the centre as the ninth; a single one
  // off the ground or out of tolerance rejects the place.
  for (int k = 0; k <= 8; ++k) {
    const float a = 0.785398f * static_cast<float>(k), r = k == 8 ? 0.0f : radius;
    const float px = x + r * std::cos(a), pz = z + r * std::sin(a);
    float y;
    if (!g.Ground(px, pz, y)) return false;
    if (std::fabs(g.LatticeHeight(px, pz, 0) - 0.075f - y) > 0.15f) return false;
  }
  return true;
}

}  // namespace

// Returns how far the mostly opaque pixels reach sideways, as a fraction of half the width: in a
// picture 256 wide, a pixel at column 200 gives 72.5 / 128, about 0.57. A fully transparent
// picture gives 0.
float PictureReach(const Image& picture) {
  const float centre = static_cast<float>(picture.width) / 2;
  float reach = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      if (picture.At(x, y).a > 0.5f) reach = std::max(reach, std::fabs(static_cast<float>(x) + 0.5f - centre));
    }
  }
  return reach / centre;
}

float BillboardLift(float size) {
  // The quad spans 1.5 size below the anchor to 0.5 size above, over v = 1 - e .. e.
  const float e = 7.0f / 256.0f;
  // Maps the foot's v linearly onto the quad: v = 1 - e gives 1.5 below the anchor, and v = e
  // gives -0.5, the top edge. Raising the anchor by this amount puts the painted foot on the
  // ground.
  const float footBelowAnchor = 1.5f - 2.0f * ((1.0f - e) - kTreeFootV) / (1.0f - 2.0f * e);
  return size * (footBelowAnchor - 0.03f);  // a little into the ground for slopes
}

bool Scatter(SourceFile& src, const ScatterInput& in, std::vector<GrassPatch>& grass, std::vector<Billboard>& trees) {
  const TerrainGrid& g = *in.ground;
  Obstacles ob;
  for (const Track& t : *in.tracks) {
    // Tracks that are neither creature nor watch contribute sampled points along their path; the
    // others contribute only their targets.
    if (!t.creature && !t.watch) {
      for (V3 p : SampleTrack(t, 40)) ob.camera.push_back(p);
    }
    for (const PathPoint& p : t.points) {
      if (p.hasTarget && (t.watch || t.creature)) ob.camera.push_back(p.target);
    }
  }
  for (const RiverStrip& s : *in.river) {
    // Neighbouring segments share an end point, hence the step of three with four points read. All
    // 21 samples of a segment carry the half-width of its start.
    for (size_t k = 0; k + 3 < s.points.size(); k += 3) {
      for (int j = 0; j <= 20; ++j) {
        const V3 p = EvalSegment(&s.points[k], 1.0f - static_cast<float>(j) / 20.0f);
        ob.riverLine.push_back({p.x, s.widths[k], p.z});
      }
    }
  }
  for (const SourceLine& line : src.lines) {
    Rule r;
    if ((line.words[0] != "grass" && line.words[0] != "trees") || !ParseRule(src, line, r)) {
      src.Fail(line, "expected grass or trees with count=");
      continue;
    }
    // Each line starts its own generator, so editing one rule leaves the random draws of the
    // others unchanged.
    Rng rng(r.seed);
    int placed = 0;
    // The cap on attempts ends a rule that cannot be satisfied; a shortfall is only printed below
    // and does not make the call fail.
    for (int attempt = 0; attempt < 400000 && placed < r.count; ++attempt) {
      float x, z;
      if (!r.near.empty()) {
        const Circle& c = r.near[static_cast<size_t>(rng.Below(static_cast<int>(r.near.size())))];
        // The square root spreads points evenly over the area: a quarter of them fall within half
        // the radius, where a plain factor would put half of them.
        const float a = rng.Range(0, 6.2831853f), d = c.r * std::sqrt(rng.Unit());
        x = c.x + d * std::cos(a);
        z = c.z + d * std::sin(a);
      } else {
        x = rng.Range(-g.sizeX / 2 + 3, g.sizeX / 2 - 3);
        z = rng.Range(-g.sizeZ / 2 + 3, g.sizeZ / 2 - 3);
      }
      // Size and count are both drawn before any test, so a rejected attempt uses up the same
      // number of draws as an accepted one. Trees use size, grass uses count.
      const float size = rng.Range(r.sizeMin, r.sizeMax);
      // Adding 0.999 before truncation makes the upper bound reachable: a range of 2 to 4 yields
      // 2, 3 or 4.
      const int count = static_cast<int>(rng.Range(r.sizeMin, r.sizeMax + 0.999f));
      // Only places drawn from a circle can fall outside the margin, since the circle may overlap
      // the border.
      if (std::fabs(x) > g.sizeX / 2 - 3 || std::fabs(z) > g.sizeZ / 2 - 3) continue;
      float y;
      V3 n;
      if (!g.Ground(x, z, y, &n) || y < r.heightMin || y > r.heightMax) continue;
      // This is rise over run from the unit normal: n.y = 0.8 gives 0.6 / 0.8 = 0.75. The inner
      // max guards the root against an n.y rounded slightly above 1.
      if (std::sqrt(std::max(0.0f, 1.0f - n.y * n.y)) / n.y > r.slopeMax) continue;
      if (!r.textures.empty() &&
          std::find(r.textures.begin(), r.textures.end(), g.TextureNear(x, z)) == r.textures.end()) {
        continue;
      }
      // Trees need room for their drawn half-width: types 0 to 9 scale size by their reach, higher
      // types take the full size. Grass counts as a point.
      const float radius = r.type < 0 ? 0.0f : size * (r.type <= 9 ? in.treeReach[r.type] : 1.0f);
      if (DistanceToRiver(ob, x, z) < r.riverGap + radius) continue;
      if (!ClearOfObjects(*in.objects, x, z, radius + 0.5f)) continue;
      if (r.type < 0) {
        // Tufts stand up to four units high and scatter up to three quarters of a cell around
        // the patch: keep them off the low camera's way.
        const float spread = 0.75f * g.sizeX / static_cast<float>(g.nx - 1);
        if (!LatticeAgrees(g, x, z, 6.0f) || !ClearOfCamera(ob, x, z, y - 1.0f, y + 4.0f, spread + r.pathGap)) continue;
        grass.push_back({{x, y, z}, count});
      } else {
        // The quad is two sizes tall, so a tree of size 5 is checked up to 9.7 above the ground.
        if (!ClearOfCamera(ob, x, z, y, y + 2.0f * size * 0.97f, radius + r.pathGap)) continue;
        trees.push_back({{x, y + BillboardLift(size), z}, size, r.type});
      }
      ++placed;
    }
    if (placed < r.count) {
      std::fprintf(stderr, "%s:%d: placed %d of %d\n", src.path.c_str(), line.number, placed, r.count);
    }
  }
  return src.error.empty();
}

// The patch count comes first, then position and tuft count for each patch, so an empty list still
// produces a valid count of zero.
std::vector<uint8_t> EncodeGrass(const std::vector<GrassPatch>& grass) {
  ByteWriter w;
  w.I32(static_cast<int32_t>(grass.size()));
  for (const GrassPatch& p : grass) {
    w.F32(p.centre.x);
    w.F32(p.centre.y);
    w.F32(p.centre.z);
    w.I32(p.count);
  }
  return w.bytes;
}

// The stored height is that of the lifted anchor, not of the ground, because Scatter has already
// added BillboardLift.
std::vector<uint8_t> EncodeBillboards(const std::vector<Billboard>& trees) {
  ByteWriter w;
  w.I32(static_cast<int32_t>(trees.size()));
  for (const Billboard& b : trees) {
    w.F32(b.anchor.x);
    w.F32(b.anchor.y);
    w.F32(b.anchor.z);
    w.F32(b.size);
    w.I32(b.type);
  }
  return w.bytes;
}
