// Camera and creature tracks: the file parser, segment lengths and the shared path follower
// (see camera_tracks.h).
#include "scene/camera_tracks.h"

#include <math.h>
#include <string.h>

#include "scene/byte_reader.h"

namespace {

// Parses recorded tracks into fixed arrays, measures their Bezier segments and walks one follower
// along them by distance, so that its speed does not depend on how the control points are spaced.
// InitTrackSet comes first, then LoadTracks, which also measures each track through PrepareTrack.
// SelectTrack places the follower at a segment's start and Advance moves it on from there. The
// follower's state lies in the TrackSet, so users that take turns with it must save and restore
// their own progress.
bool ReadPoint(ByteReader* r, TrackPoint* p) {
  BYTE hasTarget = 0;
  *p = TrackPoint{};
  if (!r->ReadVec3(&p->position) || !r->ReadBytes(&hasTarget, 1)) return false;
  // Only the value 1 means present; any other byte is a point without the 12 target bytes.
  p->hasTarget = hasTarget == 1;
  // A point takes 33 bytes with a target and 21 without, so a wrong flag would shift everything
  // read after it.
  if (p->hasTarget && !r->ReadVec3(&p->target)) return false;
  if (!r->ReadFloat(&p->speed) || !r->ReadFloat(&p->pause)) return false;
  // The follower only moves once pause is exactly 0; a negative hold would stop it for good.
  if (!(p->pause >= 0)) p->pause = 0;
  return true;
}

// Parses one track record; returns false when the buffer ended inside it.
bool ReadTrack(ByteReader* r, CameraTrack* track) {
  BYTE header[7];
  if (!r->ReadBytes(header, sizeof header)) return false;
  // The count sits in a 4-byte slot of which only the low 16 bits are read.
  WORD count = static_cast<WORD>(header[0] | header[1] << 8);
  track->closed = header[4] == 1;
  track->noCameraShot = header[5] == 1;
  track->watch = header[6] == 1;
  for (int i = 0; i < count; ++i) {
    TrackPoint point;
    if (!ReadPoint(r, &point)) return false;
    // Points past the capacity are still read, so that the next track starts at the right byte.
    if (track->pointCount < kMaxTrackPoints) track->points[track->pointCount++] = point;
  }
  return true;
}

// Gives the shorter way round: a difference of 340 degrees becomes -20.
float WrapSigned180(float a) {
  // Infinity minus 360 is still infinity, so the loops below would never end.
  if (!isfinite(a)) return 0;
  while (a > 180.0f) a -= 360.0f;
  while (a < -180.0f) a += 360.0f;
  return a;
}

}  // namespace

// ---- Loading ----------------------------------------------------------------------------------

void InitTrackSet(TrackSet* set) {
  memset(set, 0, sizeof *set);
  set->useTargets = true;
  set->speed = 0.75f;
  // The share of the remaining angle turned per unit of dt: a step of 1 closes an eighth of it.
  set->turnRate = 0.125f;
}

HRESULT LoadTracks(TrackSet* set, const BYTE* bytes, DWORD size) {
  ByteReader r = {bytes, size, 0};
  int32_t count = 0;
  if (!r.ReadBytes(&count, 4)) count = 0;
  set->trackCount = 0;
  for (int i = 0; i < count && i < kMaxTracks; ++i) {
    CameraTrack& track = set->tracks[i];
    // ReadTrack appends at pointCount, and PrepareTrack leaves segmentCount alone for fewer than
    // two points, so both must start at 0.
    memset(&track, 0, sizeof track);
    if (!r.Has(7)) break;
    // Counted before it is read, so a track cut off by the end of the file keeps its complete
    // points.
    set->trackCount = i + 1;
    bool complete = ReadTrack(&r, &track);
    PrepareTrack(set, i);
    if (!complete) break;
  }
  set->track = 0;
  return S_OK;
}

// Does no range check: the caller must pass a segment below segmentCount, because four points are
// read from 3 * segment on.
BezierSegment TrackSegment(const CameraTrack& track, int segment) {
  const TrackPoint* p = &track.points[3 * segment];
  return {p[0].position, p[1].position, p[2].position, p[3].position};
}

void PrepareTrack(TrackSet* set, int trackIndex) {
  if (trackIndex < 0 || trackIndex >= kMaxTracks) return;
  CameraTrack& track = set->tracks[trackIndex];
  if (track.pointCount < 2) return;
  // Ten points make three segments. Nine make two, and the last two points go unused.
  track.segmentCount = (track.pointCount - 1) / 3;
  for (int s = 0; s < track.segmentCount; ++s) {
    BezierSegment seg = TrackSegment(track, s);
    float length = 0;
    // The curve parameter runs backwards: 1 is the segment's start and 0 its end.
    Vec3 prev = EvalBezier(1.0f, seg);
    for (int j = 1; j <= kTrackSamples; ++j) {
      Vec3 p = EvalBezier(1.0f - static_cast<float>(j) / kTrackSamples, seg);
      length += Vec3Length(Vec3Sub(p, prev));
      prev = p;
    }
    track.segmentLength[s] = length;
  }
}

bool TrackUsable(const TrackSet& set, int trackIndex) {
  return trackIndex >= 0 && trackIndex < set.trackCount && set.tracks[trackIndex].segmentCount > 0;
}

// ---- Following ----------------------------------------------------------------------------------

void SelectTrack(TrackSet* set, int trackIndex, int segment) {
  if (!TrackUsable(*set, trackIndex)) return;
  const CameraTrack& track = set->tracks[trackIndex];
  if (segment < 0 || segment >= track.segmentCount) return;
  set->track = trackIndex;
  set->endReached = false;
  set->distance = 0;
  set->segment = segment;
  const TrackPoint& start = track.points[3 * segment];
  // The hold of the starting point is served by Advance before any motion.
  set->pause = start.pause;
  BezierSegment seg = TrackSegment(track, segment);
  set->position = start.position;
  // Without a target the view goes to a point slightly ahead on the curve.
  Vec3 look = start.hasTarget && set->useTargets ? start.target : EvalBezier(0.965f, seg);
  Vec3 d = Vec3Sub(look, set->position);
  // The follower has moved already; only its angles stay as they were.
  if (Vec3LengthSq(d) <= 0) return;
  d = Vec3Normalize(d);
  set->pitch = PitchDegrees(d);
  set->heading = HeadingDegrees(d);
}

// Spends dt on the pause first and on motion second, then finds the position and turns part of the
// way towards the new direction. The end of the track is reported through endReached, not through
// the result, which is 0 on each path.
HRESULT Advance(TrackSet* set, float dt) {
  set->endReached = false;
  // A track without a segment has nothing to walk: without this its segment loop never ends.
  if (!TrackUsable(*set, set->track)) return 0;
  const CameraTrack& track = set->tracks[set->track];
  // Callers write the segment directly when they restore their progress, so it may not fit this
  // track.
  if (set->segment < 0 || set->segment >= track.segmentCount) set->segment = 0;
  if (dt == 0) dt = 0.0001f;

  if (set->pause > 0) {
    set->pause -= dt;
    if (set->pause < 0) {
      // With 0.1 of pause left and a step of 0.25, the follower moves for 0.15.
      dt = -set->pause;  // the overshoot continues as motion
      set->pause = 0;
    }
  }

  if (set->pause == 0) {
    float length = track.segmentLength[set->segment];
    float a0 = track.points[3 * set->segment].speed;
    float a3 = track.points[3 * set->segment + 3].speed;
    float along = length > 0 ? set->distance / length : 0;
    // Speed changes evenly between the segment's end points: from 1 to 3, a quarter of the way
    // along gives 1.5.
    set->speed = a0 + (a3 - a0) * along;
    // Written as a negation so that NaN is replaced too. The minimum keeps a point with speed 0
    // from stopping the follower for good.
    if (!(set->speed >= 0.01f)) set->speed = 0.01f;
    set->distance += dt * set->speed;

    float total = 0;
    for (int s = 0; s < track.segmentCount; ++s) total += track.segmentLength[s];
    // The loop below could not use up any distance on such a path.
    if (!(total > 0) || !isfinite(set->distance)) {
      set->distance = 0;  // a path of zero length cannot be walked
    }
    while (set->distance > track.segmentLength[set->segment]) {
      // The rest carries over: 12 along a segment of length 10 becomes 2 along the next one.
      set->distance -= track.segmentLength[set->segment];
      set->segment += 1;
      if (set->segment >= track.segmentCount) {
        // The follower starts over on open and closed tracks alike; the caller decides what
        // endReached means.
        set->segment = 0;
        set->endReached = true;
        // Whole laps change nothing but would take forever for a huge step.
        if (set->distance > total) set->distance = fmodf(set->distance, total);
      }
      // The hold starts with the next call; the distance already carried past the point is kept.
      set->pause = track.points[3 * set->segment].pause;
    }
  }

  // Position by arc length along the same sample chain as PrepareTrack.
  BezierSegment seg = TrackSegment(track, set->segment);
  if (set->distance <= 0) {
    set->position = seg.c0;
    return 0;
  }
  float sum = 0;
  float chord = 0;
  // Stands for the segment's end, in case no chord below reaches the distance.
  float index = kTrackSamples;
  bool exact = false;
  Vec3 prev = EvalBezier(1.0f, seg);
  for (int j = 1; j <= kTrackSamples; ++j) {
    Vec3 p = EvalBezier(1.0f - static_cast<float>(j) / kTrackSamples, seg);
    chord = Vec3Length(Vec3Sub(p, prev));
    if (sum + chord >= set->distance) {
      exact = sum + chord == set->distance;
      // With chords of length 2 and a distance of 5, the third chord is hit halfway and the index
      // is 2.5.
      index = (j - 1) + (chord > 0 ? (set->distance - sum) / chord : 0);
      break;
    }
    sum += chord;
    prev = p;
  }
  set->position = EvalBezier(1.0f - index / kTrackSamples, seg);
  if (exact) return 0;

  const TrackPoint& start = track.points[3 * set->segment];
  Vec3 d;
  if (start.hasTarget && set->useTargets) {
    d = Vec3Sub(start.target, set->position);
  } else {
    d = Vec3Sub(EvalBezier(1.0f - (index + 0.035f) / kTrackSamples, seg), set->position);
  }
  if (chord == 0 || Vec3LengthSq(d) <= 0) return 0;
  d = Vec3Normalize(d);

  float f = dt * set->turnRate;
  float targetPitch = PitchDegrees(d);
  float diffPitch = targetPitch - set->pitch;
  // Once the step's share reaches 1, the pitch lands on its target instead of swinging past it.
  if (fabsf(f * diffPitch) < fabsf(diffPitch)) {
    set->pitch += f * diffPitch;
  } else {
    set->pitch = targetPitch;
  }

  float targetHeading = HeadingDegrees(d);
  float current = set->heading;
  if (current > 360.0f) current -= 360.0f;
  if (current < 0) current += 360.0f;
  // From 350 to 10 degrees the difference is -340, which wraps to 20, so the turn goes through
  // north and not all the way back.
  float delta = WrapSigned180(targetHeading - current);
  if (fabsf(delta) * f > fabsf(delta)) {
    set->heading += delta;
  } else {
    set->heading += delta * f;
  }
  if (set->heading >= 360.0f) set->heading -= 360.0f;
  if (set->heading < 0) set->heading += 360.0f;
  return 0;
}
