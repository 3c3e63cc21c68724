// The camera director (see camera_director.h).
#include "scene/camera_director.h"

#include <string.h>

#include "scene/scene_map.h"

namespace {

// Plays an endless, shuffled series of shots and turns the current one into an eye point, a
// heading and a pitch, from which StepCamera makes the view matrix. StartDirector must run first:
// it aims the creatures, builds the playlist and starts its first shot; UpdateCamera then runs
// once a frame. The path follower in the TrackSet is shared with the creatures, so a track shot
// loads its saved progress before Advance and stores it again afterwards. A creature shot moves
// nothing itself: it reads the creature's position and ends once the creature's watched flag is
// cleared.
int ClampedIndex(float r, int count) {
  int i = static_cast<int>(r * count);
  // RandUnit reaches 1.0, which would be one past the end.
  return i < count - 1 ? i : count - 1;
}

// The station view of a watch or creature shot: from the segment's station target towards the
// moving point. Returns false when the point sits on the station (no direction).
void LookFromStation(CameraDirector* d, Vec3 station, Vec3 point) {
  Vec3 dir = Vec3Sub(point, station);
  // With the point on the station there is no direction: the old angles stay, but the eye still
  // moves to the station.
  if (Vec3LengthSq(dir) > 0) {
    dir = Vec3Normalize(dir);
    d->pitch = PitchDegrees(dir);
    d->heading = dir.x == 0 ? 0 : HeadingDegrees(dir);
  }
  d->eye = station;
}

// The station target of a track's segment; (0, 0, 0) when the track has no such point.
Vec3 StationTarget(const TrackSet& tracks, int track, int segment) {
  if (track < 0 || track >= tracks.trackCount) return {0, 0, 0};
  const CameraTrack& t = tracks.tracks[track];
  // Neighbouring segments share an end point, so segment 2 starts at point 6.
  int k = 3 * segment;
  if (k < 0 || k >= t.pointCount) return {0, 0, 0};
  return t.points[k].target;
}

bool ValidObject(const CameraDirector& d, int index) { return index >= 0 && index < d.map->objectCount; }

}  // namespace

// Lists the track shots, then the creature shots in the room left over, and shuffles them. The
// position goes back to 0, so a caller can start entry 0 at once.
void BuildPlaylist(CameraDirector* d) {
  bool hadEntries = d->playlistCount > 0;
  // Copied before the list is overwritten, to keep the new list from opening with the shot that
  // closed the old one.
  ShotEntry previousLast = hadEntries ? d->playlist[d->playlistCount - 1] : ShotEntry{};
  d->playlistCount = 0;
  // A shot on a track without a segment would never end: such tracks are left out.
  for (int t = 0; t < d->tracks->trackCount && d->playlistCount < kMaxPlaylist; ++t) {
    if (d->tracks->tracks[t].noCameraShot || !TrackUsable(*d->tracks, t)) continue;
    d->playlist[d->playlistCount++] = ShotEntry{t, kTrackShot};
  }
  for (int i = 0; i < d->map->objectCount && d->playlistCount < kMaxPlaylist; ++i) {
    const MapObject& o = d->map->objects[i];
    if (o.mayBeFilmed == 0 || !TrackUsable(*d->tracks, o.trackIndex)) continue;
    d->playlist[d->playlistCount++] = ShotEntry{i, kCreatureShot};
  }
  if (d->playlistCount > 0) {
    // A random value of 0.5 gives 75 swaps; 0 gives 25 and 1.0 gives 125.
    int swaps = static_cast<int>(RandUnit() * 100 + 25);
    for (int n = 0; n < swaps; ++n) {
      int a = ClampedIndex(RandUnit(), d->playlistCount);
      int b = ClampedIndex(RandUnit(), d->playlistCount);
      ShotEntry kept = d->playlist[a];
      d->playlist[a] = d->playlist[b];
      d->playlist[b] = kept;
    }
    const ShotEntry& first = d->playlist[0];
    // The repeated shot trades places with the last entry. In a list of one entry it trades with
    // itself and does repeat.
    if (hadEntries && first.kind == previousLast.kind && first.index == previousLast.index) {
      ShotEntry kept = d->playlist[0];
      d->playlist[0] = d->playlist[d->playlistCount - 1];
      d->playlist[d->playlistCount - 1] = kept;
    }
  }
  d->playlistPos = 0;
}

void StartShot(CameraDirector* d, ShotEntry e) {
  TrackSet* tracks = d->tracks;
  if (e.kind == kCreatureShot) {
    if (!ValidObject(*d, e.index)) return;
    MapObject& c = d->map->objects[e.index];
    c.currentSegment = c.startSegment;
    // Targets are for cameras. With them off, SelectTrack faces the creature along its path; they
    // must be on again before the next track shot.
    tracks->useTargets = false;
    SelectTrack(tracks, c.trackIndex, c.currentSegment);
    tracks->useTargets = true;
    c.heading = tracks->heading;
    c.pitch = tracks->pitch;
    c.distance = 0;
    // StepCamera takes a cleared flag as the end of this shot.
    c.watched = true;
    return;
  }
  SelectTrack(tracks, e.index, 0);
  // The director keeps its own angles because creatures overwrite those of the follower.
  d->heading = tracks->heading;
  d->pitch = tracks->pitch;
  d->savedDistance = 0;
  d->savedSegment = 0;
}

void ChangeShot(CameraDirector* d) {
  // Must come before StartShot, while the old shot is still the current one.
  if (d->cut != nullptr) d->cut(d->cutContext);
  d->playlistPos += 1;
  // With three entries, position 2 becomes 3, so a new list is built and play goes on at 0.
  if (d->playlistPos >= d->playlistCount) BuildPlaylist(d);
  if (d->playlistCount > 0) StartShot(d, d->playlist[d->playlistPos]);
}

void StartDirector(CameraDirector* d) {
  TrackSet* tracks = d->tracks;
  SelectTrack(tracks, tracks->track, 0);
  d->heading = tracks->heading;
  d->pitch = tracks->pitch;
  // Must come before StartShot below, which may set the flag for the first creature filmed.
  for (int i = 0; i < d->map->objectCount; ++i) d->map->objects[i].watched = false;
  tracks->useTargets = false;
  for (int i = 0; i < d->map->objectCount; ++i) {
    MapObject& o = d->map->objects[i];
    if (o.trackIndex == -1) continue;
    SelectTrack(tracks, o.trackIndex, o.startSegment);
    o.heading = tracks->heading;
    o.pitch = tracks->pitch;
    o.distance = 0;
    o.currentSegment = o.startSegment;
  }
  tracks->useTargets = true;
  BuildPlaylist(d);
  if (d->playlistCount > 0) StartShot(d, d->playlist[0]);
  // StartShot clears these only for a track shot; this covers a list that opens with a creature.
  d->savedDistance = 0;
  d->savedSegment = 0;
}

Matrix4 StepCamera(CameraDirector* d, float dt) {
  TrackSet* tracks = d->tracks;
  if (d->playlistCount > 0 && d->playlistPos < d->playlistCount) {
    ShotEntry e = d->playlist[d->playlistPos];
    if (e.kind == kCreatureShot) {
      if (ValidObject(*d, e.index) && d->map->objects[e.index].watched) {
        const MapObject& c = d->map->objects[e.index];
        LookFromStation(d, StationTarget(*tracks, c.trackIndex, c.currentSegment), c.trackPosition);
      } else {
        ChangeShot(d);  // the creature finished its track; the camera keeps last frame's view
      }
    } else {
      // Creatures may have moved the follower since the last frame, so the shot's whole position
      // and view are put back before Advance.
      tracks->track = e.index;
      tracks->heading = d->heading;
      tracks->pitch = d->pitch;
      tracks->distance = d->savedDistance;
      tracks->segment = d->savedSegment;
      tracks->endReached = false;
      Advance(tracks, dt);
      bool watch = TrackUsable(*tracks, e.index) && tracks->tracks[e.index].watch;
      // A watch shot stands at the segment's station and turns after the moving point, instead of
      // riding on it.
      if (watch) LookFromStation(d, StationTarget(*tracks, e.index, tracks->segment), tracks->position);
      if (tracks->endReached) ChangeShot(d);
      // Read after ChangeShot, so that a new track shot saves its own start and not the end of the
      // old one.
      d->savedDistance = tracks->distance;
      d->savedSegment = tracks->segment;
      // ChangeShot may have moved the follower to another track.
      bool nowWatch = TrackUsable(*tracks, tracks->track) && tracks->tracks[tracks->track].watch;
      if (!nowWatch) {
        d->heading = tracks->heading;
        d->pitch = tracks->pitch;
        d->eye = tracks->position;
      }
    }
  }
  // Only the direction to this point matters, so one step ahead of the eye is enough.
  Vec3 at = Vec3Add(d->eye, DirectionFromAngles(d->heading, d->pitch));
  Matrix4 view;
  BuildViewMatrix(d->eye, at, {0, 1, 0}, &view);
  return view;
}

void ExtractFrustum(IDirect3DDevice8* device, Frustum* frustum) {
  D3DMATRIX view, projection;
  device->GetTransform(D3DTS_VIEW, &view);
  device->GetTransform(D3DTS_PROJECTION, &projection);
  Matrix4 v, p;
  memcpy(v.m, &view, sizeof v.m);
  memcpy(p.m, &projection, sizeof p.m);
  *frustum = FrustumFromMatrices(v, p);
}

void UpdateCamera(CameraDirector* d, IDirect3DDevice8* device, float dt) {
  // The view must be on the device before ExtractFrustum reads it back, or culling would use the
  // previous frame's camera.
  Matrix4 view = StepCamera(d, dt);
  D3DMATRIX m;
  memcpy(&m, view.m, sizeof view.m);
  device->SetTransform(D3DTS_VIEW, &m);
  ExtractFrustum(device, &ViewFrustum);
}
