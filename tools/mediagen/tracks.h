// Camera and creature tracks: read from resources/scene/tracks.txt (waypoints with heights
// above the ground, speeds, pauses, look targets and camera stations), turned into Bézier
// chains that keep clear of the ground, and encoded as "Data/Cam_Tracks.evd".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "terrain_source.h"
#include "text_source.h"
#include "vec3.h"

struct PathPoint {
  V3 position;
  bool hasTarget = false;
  V3 target;
  float speed = 0, pause = 0;
};

struct Track {
  std::string name;
  bool closed = false, creature = false, watch = false;
  std::vector<PathPoint> points;
};

// Least height of a camera path over the ground (and over water) that the generator keeps.
constexpr float kCameraClearance = 2.0f;

bool LoadTracks(SourceFile& src, const TerrainGrid& ground, std::vector<Track>& tracks);
std::vector<uint8_t> EncodeTracks(const std::vector<Track>& tracks);
// Points along every segment of a track (for keeping trees off the camera's way).
std::vector<V3> SampleTrack(const Track& track, int perSegment);
// The height the camera must keep clear of at (x, z): the drawn ground, the program's lattice
// height and the water surface, whichever is highest.
float ClearanceFloor(const TerrainGrid& ground, float x, float z);
