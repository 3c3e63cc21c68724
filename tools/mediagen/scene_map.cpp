// Placement parser and scene-map encoder.
#include "scene_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "byte_writer.h"

namespace {

// Exact name match, first hit wins when two models share a file name. The index returned is later
// written by EncodeSceneMap, so both functions need the same model vector in the same order.
int FindModel(const std::vector<BuiltModel>& models, const std::string& name) {
  for (size_t i = 0; i < models.size(); ++i) {
    if (models[i].file == name) return static_cast<int>(i);
  }
  return -1;
}

// The ground under a footprint: the lowest point of its rim, but never more than a quarter
// unit below the centre, so the object sits in the slope rather than on stilts.
float BaseHeight(const TerrainGrid& ground, float x, float z, float radius) {
  float centre = 0;
  ground.Ground(x, z, centre);
  float low = centre;
  for (int k = 0; k < 8; ++k) {
    float y;
    // Eight rim samples, one every 45 degrees; samples that Ground rejects are skipped.
    const float a = 0.785398f * static_cast<float>(k);
    if (ground.Ground(x + radius * std::cos(a), z + radius * std::sin(a), y)) low = std::min(low, y);
  }
  // With the centre at 10 and the lowest rim point at 9.2 the result is 9.75; with the rim at 9.9
  // it is 9.9.
  return std::max(low, centre - 0.25f);
}

}  // namespace

// A bad line is reported and skipped, so the remaining lines are still checked; the result depends
// on src.error at the end.
bool LoadPlacements(SourceFile& src, const std::vector<BuiltModel>& models, const std::vector<Track>& tracks,
                    const TerrainGrid& ground, std::vector<PlacedObject>& objects) {
  for (const SourceLine& line : src.lines) {
    const std::string& key = line.words[0];
    if ((key != "object" && key != "creature") || line.words.size() < 3) {
      src.Fail(line, "expected object or creature");
      continue;
    }
    PlacedObject o;
    o.model = FindModel(models, line.words[1]);
    if (o.model < 0) {
      src.Fail(line, "unknown model " + line.words[1]);
      continue;
    }
    const BuiltModel& m = models[static_cast<size_t>(o.model)];
    const V3 ext = m.boxMax - m.boxMin;
    if (key == "object") {
      const float x = src.Float(line, 2), z = src.Float(line, 3);
      o.size = src.Option(line, "size", 1.0f);
      o.yaw = src.Option(line, "yaw", 0.0f);
      // Size is the wanted height, and the same scale applies to the sides: a box 2 high and 4
      // wide at size 3 gets s = 1.5 and becomes 6 wide.
      const float s = o.size / ext.y;
      // Trees are recognised by their make-up and get a fixed small footprint, since sampling
      // under the whole crown would let ground far from the trunk set the base.
      const bool tree = m.model.meshes.size() == 2 && m.model.materials[0].texture == "bark.jpg" && o.size > 3;
      const float foot = tree ? 0.4f : 0.45f * std::max(ext.x, ext.z) * s;
      const float base = BaseHeight(ground, x, z, foot);
      o.position = {x, base + o.size / 2, z};
      const float a = o.yaw * 0.01745329f;
      // Half extents of the upright box around the turned model: at yaw 90 the x and z sides swap,
      // at 45 a 2 by 2 footprint with s = 1 reaches 1.41 each way.
      const float hx = (std::fabs(std::cos(a)) * ext.x + std::fabs(std::sin(a)) * ext.z) * s / 2;
      const float hz = (std::fabs(std::sin(a)) * ext.x + std::fabs(std::cos(a)) * ext.z) * s / 2;
      o.boxMin = {x - hx, base, z - hz};
      o.boxMax = {x + hx, base + o.size, z + hz};
    } else {
      o.track = static_cast<int>(src.Option(line, "track", -1));
      o.segment = static_cast<int>(src.Option(line, "segment", 0));
      // Segments start every three points and need four, sharing the end point with the next: 7
      // points allow segments 0 and 1, while segment 2 would need point 9.
      if (o.track < 0 || o.track >= static_cast<int>(tracks.size()) ||
          static_cast<size_t>(o.segment * 3 + 3) >= tracks[static_cast<size_t>(o.track)].points.size() + 0) {
        src.Fail(line, "no such track or segment");
        continue;
      }
      const float width = src.Option(line, "width", 0.5f);
      // Creatures are given by their longer horizontal side, converted here to a height: width 0.5
      // on a box 2 by 1 by 4 (x, y, z) gives size 0.125.
      o.size = width * ext.y / std::max(ext.x, ext.z);
      o.clock = src.Option(line, "clock", 0.0f);
      o.speed = src.Option(line, "speed", 1.0f);
      o.filmable = src.Flag(line, "filmable") ? 1 : 0;
      for (const std::string& w : line.words) {
        if (w.rfind("offset=", 0) == 0 &&
            std::sscanf(w.c_str() + 7, "%f,%f,%f", &o.offset.x, &o.offset.y, &o.offset.z) != 3) {
          src.Fail(line, "bad offset");
        }
      }
      o.position = tracks[static_cast<size_t>(o.track)].points[static_cast<size_t>(o.segment * 3)].position - o.offset;
      o.boxMin = o.boxMax = o.position;
    }
    objects.push_back(o);
  }
  // Exactly 200 objects still pass. This message replaces an earlier one.
  if (objects.size() > 200) src.error = src.path + ": more than 200 objects";
  return src.error.empty();
}

// The order and width of these writes is the file format. alphaRefs must hold an entry for each
// model.
std::vector<uint8_t> EncodeSceneMap(const std::vector<BuiltModel>& models, const std::vector<int>& alphaRefs,
                                    const std::vector<PlacedObject>& objects) {
  ByteWriter w;
  w.I32(static_cast<int32_t>(models.size()));
  for (size_t i = 0; i < models.size(); ++i) {
    w.Str(models[i].file);
    w.Str(models[i].animation);
    w.I32(alphaRefs[i]);
  }
  w.I32(static_cast<int32_t>(objects.size()));
  for (const PlacedObject& o : objects) {
    w.F32(o.position.x);
    w.F32(o.position.y);
    w.F32(o.position.z);
    w.F32(o.size);
    const float a = o.yaw * 0.01745329f, c = std::cos(a), s = std::sin(a);
    // Rotation about the vertical axis; creatures keep yaw 0 and so get the identity matrix.
    const float m[16] = {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1};
    for (float f : m) w.F32(f);
    w.F32(0);    // fog start
    w.F32(0);    // fog end
    w.F32(-1);   // no view-distance limit
    w.F32(o.clock);
    w.I32(0);    // reserved
    w.I32(0);    // mode: height follows the track
    w.F32(o.speed);
    w.F32(o.offset.x);
    w.F32(o.offset.y);
    w.F32(o.offset.z);
    w.I32(o.track);
    w.I32(o.segment);
    w.I32(o.filmable);
    w.I32(0);    // reserved
    w.I32(o.model);
  }
  return w.bytes;
}
