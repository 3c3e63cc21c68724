// Track source parser, ground clearance and the track file encoder.
#include "tracks.h"

#include <algorithm>
#include <cstdio>

#include "bezier_path.h"
#include "byte_writer.h"

namespace {

// Turns waypoints into Bézier chains that clear the ground, and encodes or samples them. Each
// waypoint's height is normally measured from the clearance floor; at the end of a track the
// waypoints become a curve, which is then lifted where it dips too low. In a chain every third
// point is a waypoint and the two between are control points, so neighbouring segments share an
// end and loops step by three.
bool ParseTriple(const std::string& text, float v[3]) {
  return std::sscanf(text.c_str(), "%f,%f,%f", &v[0], &v[1], &v[2]) == 3;
}

struct Waypoint {
  V3 position;
  float speed = 0, pause = 0;
  bool hasTarget = false;
  V3 target;
};

// Lifts the inner control points of every segment until sampled points keep the clearance.
void KeepClear(const TerrainGrid& ground, std::vector<PathPoint>& pts) {
  for (size_t s = 0; s + 3 < pts.size(); s += 3) {
    for (int pass = 0; pass < 40; ++pass) {
      V3 c[4] = {pts[s].position, pts[s + 1].position, pts[s + 2].position, pts[s + 3].position};
      float worst = 0;
      for (int j = 0; j <= 60; ++j) {
        // Sampling at 61 places finds the deepest shortfall. The extra 0.05 leaves room for dips
        // between samples.
        const V3 p = EvalSegment(c, static_cast<float>(j) / 60.0f);
        worst = std::max(worst, ClearanceFloor(ground, p.x, p.z) + kCameraClearance + 0.05f - p.y);
      }
      if (worst <= 0) break;
      // Raising both inner points by h lifts the middle of a cubic segment by 0.75 * h, so 1.4
      // gives 1.05 times the shortfall there. The ends never move, so a waypoint that is itself
      // too low can't be cured, and the pass limit ends the loop.
      pts[s + 1].position.y += worst * 1.4f;
      pts[s + 2].position.y += worst * 1.4f;
    }
  }
}

}  // namespace

float ClearanceFloor(const TerrainGrid& ground, float x, float z) {
  float y = 0.0f;  // the valley's water surface
  float g;
  // Outside the mesh there is no drawn height, and the lattice height and the water level decide.
  if (ground.Ground(x, z, g)) y = std::max(y, g);
  return std::max(y, ground.LatticeHeight(x, z, 0));
}

bool LoadTracks(SourceFile& src, const TerrainGrid& ground, std::vector<Track>& tracks) {
  Track current;
  std::vector<Waypoint> way;
  bool open = false;
  float trackSpeed = 0.5f;
  for (const SourceLine& line : src.lines) {
    const std::string& key = line.words[0];
    if (key == "track" && line.words.size() >= 2 && !open) {
      current = Track{};
      current.name = line.words[1];
      current.creature = src.Flag(line, "creature");
      current.watch = src.Flag(line, "watch");
      current.closed = src.Flag(line, "closed");
      trackSpeed = src.Option(line, "speed", 0.5f);
      way.clear();
      open = true;
    } else if (key == "p" && open && line.words.size() >= 4) {
      Waypoint w;
      const float x = src.Float(line, 1), z = src.Float(line, 2), h = src.Float(line, 3);
      // Waypoints must stay 2 units inside the border. The error is recorded and parsing goes on.
      if (x < -ground.sizeX / 2 + 2 || x > ground.sizeX / 2 - 2 || z < -ground.sizeZ / 2 + 2 ||
          z > ground.sizeZ / 2 - 2) {
        src.Fail(line, "waypoint outside the ground");
      }
      const bool absolute = src.Flag(line, "abs");
      // Without "abs" the height counts from the floor: a floor of 3 and h = 4 put the waypoint at
      // y = 7.
      w.position = {x, absolute ? h : ClearanceFloor(ground, x, z) + h, z};
      w.speed = src.Option(line, "speed", trackSpeed);
      w.pause = src.Option(line, "pause", 0.0f);
      for (const std::string& word : line.words) {
        float v[3];
        if (word.rfind("look=", 0) == 0 && ParseTriple(word.substr(5), v)) {
          w.hasTarget = true;
          w.target = {v[0], v[1], v[2]};
        } else if (word.rfind("station=", 0) == 0 && ParseTriple(word.substr(8), v)) {
          w.hasTarget = true;
          // A station's middle number is a height above the floor at its own x and z, while look=
          // takes all three as given.
          w.target = {v[0], ClearanceFloor(ground, v[0], v[2]) + v[1], v[2]};
        } else if (word.rfind("look", 0) == 0 || word.rfind("station", 0) == 0) {
          src.Fail(line, "bad target " + word);
        }
      }
      way.push_back(w);
    } else if (key == "end" && open) {
      if (way.size() < 2) src.Fail(line, "a track needs two waypoints");
      std::vector<V3> pos;
      for (const Waypoint& w : way) pos.push_back(w.position);
      const std::vector<V3> bez = CatmullRomToBezier(pos, current.closed);
      for (size_t i = 0; i < bez.size(); ++i) {
        PathPoint p;
        p.position = bez[i];
        // Points 3 to 5 take the speed of waypoint 1. The modulo handles the closing point: with
        // three waypoints, point 9 gives 3 % 3 = 0, the first waypoint again.
        const Waypoint& w = way[(i / 3) % way.size()];
        p.speed = w.speed;
        // Pause and target belong to waypoints, so control points carry neither, and nor does the
        // last point of the chain.
        if (i % 3 == 0 && i + 1 < bez.size()) {
          p.pause = w.pause;
          p.hasTarget = w.hasTarget;
          p.target = w.target;
        }
        current.points.push_back(p);
      }
      // "free" is read from the track's end line, not from its opening line.
      if (!src.Flag(line, "free")) KeepClear(ground, current.points);
      // Copied so that both ends of a closed track match exactly, without rounding differences.
      if (current.closed) current.points.back().position = current.points.front().position;
      tracks.push_back(current);
      open = false;
    } else {
      src.Fail(line, "unknown line");
    }
  }
  if (open) src.error = src.path + ": track without end";
  if (tracks.size() > 50) src.error = src.path + ": more than 50 tracks";
  return src.error.empty();
}

std::vector<uint8_t> EncodeTracks(const std::vector<Track>& tracks) {
  ByteWriter w;
  w.I32(static_cast<int32_t>(tracks.size()));
  for (const Track& t : tracks) {
    w.U16(static_cast<uint32_t>(t.points.size()));
    w.U16(0);
    w.U8(t.closed ? 1 : 0);
    w.U8(t.creature ? 1 : 0);
    w.U8(t.watch ? 1 : 0);
    for (const PathPoint& p : t.points) {
      w.F32(p.position.x);
      w.F32(p.position.y);
      w.F32(p.position.z);
      // Records vary in length: the target follows only when this flag is 1, so a reader must
      // check it before going on.
      w.U8(p.hasTarget ? 1 : 0);
      if (p.hasTarget) {
        w.F32(p.target.x);
        w.F32(p.target.y);
        w.F32(p.target.z);
      }
      w.F32(p.speed);
      w.F32(p.pause);
    }
  }
  return w.bytes;
}

std::vector<V3> SampleTrack(const Track& track, int perSegment) {
  std::vector<V3> out;
  for (size_t s = 0; s + 3 < track.points.size(); s += 3) {
    const V3 c[4] = {track.points[s].position, track.points[s + 1].position, track.points[s + 2].position,
                     track.points[s + 3].position};
    // Runs each segment from its end back to its start, and a point shared by two segments appears
    // twice. perSegment must be at least 1, as it is the divisor.
    for (int j = 0; j <= perSegment; ++j) out.push_back(EvalSegment(c, 1.0f - static_cast<float>(j) / perSegment));
  }
  return out;
}
