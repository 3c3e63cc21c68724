// Recorded camera and creature paths ("Data/Cam_Tracks.evd") and the one path follower they
// share: arc-length-correct motion along chains of cubic Bezier segments, pauses and smoothed
// turning. The camera director and the creature update copy their progress in and out.
#pragma once

#include <windows.h>

#include "scene/scene_math.h"

// ---- Types ------------------------------------------------------------------------------

constexpr int kMaxTracks = 50;
constexpr int kMaxTrackPoints = 150;
// Samples per segment for arc length: the walk in Advance uses the same chain.
constexpr int kTrackSamples = 150;

struct TrackPoint {
  Vec3 position;
  bool hasTarget;
  Vec3 target;
  float speed;
  float pause;
};

struct CameraTrack {
  bool closed;
  bool noCameraShot;
  bool watch;
  WORD pointCount;
  TrackPoint points[kMaxTrackPoints];
  int segmentCount;
  float segmentLength[kMaxTrackPoints];
};

struct TrackSet {
  CameraTrack tracks[kMaxTracks];
  int trackCount;

  // Follower state, shared by every user of the set.
  bool useTargets;
  float speed;
  float distance;
  float turnRate;
  int segment;
  int track;
  float heading;
  float pitch;
  Vec3 position;
  float pause;
  bool endReached;
};

// ---- Functions ------------------------------------------------------------------------------

// Empty set with the follower's initial values.
void InitTrackSet(TrackSet* set);
// Parses a whole file; reads only inside the buffer. Tracks and points beyond the capacities
// are dropped, a truncated record keeps the points read completely. Always S_OK.
HRESULT LoadTracks(TrackSet* set, const BYTE* bytes, DWORD size);
void PrepareTrack(TrackSet* set, int trackIndex);
// True when the track exists and has at least one segment: the only tracks the follower uses.
bool TrackUsable(const TrackSet& set, int trackIndex);
BezierSegment TrackSegment(const CameraTrack& track, int segment);
// Jumps to the start of a segment and faces along the path (or the target) at once. An
// unusable track or a segment out of range leaves the follower untouched.
void SelectTrack(TrackSet* set, int trackIndex, int segment);
HRESULT Advance(TrackSet* set, float dt);
