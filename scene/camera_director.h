// The camera director: a shuffled playlist of shots (flights along camera tracks, watch shots
// from station points, and shots of a filmable creature), run one per frame, with a cut to the
// next shot when the current one ends. It leaves the view transform and the frustum behind.
#pragma once

#include <d3d8.h>
#include <stdint.h>
#include <windows.h>

#include "scene/camera_tracks.h"
#include "scene/scene_math.h"

struct SceneMap;

// ---- Types ------------------------------------------------------------------------------

constexpr int kMaxPlaylist = 100;

enum ShotKind : uint8_t { kTrackShot = 0, kCreatureShot = 1 };

struct ShotEntry {
  int32_t index;  // a track for a track shot, a scene-map object for a creature shot
  uint8_t kind;
};

// Called at a cut, before the next shot starts: capture the old image and restart the fade.
typedef void (*ShotCut)(void* context);

struct CameraDirector {
  float heading = 0, pitch = 0;
  Vec3 eye = {0, 0, 0};
  ShotEntry playlist[kMaxPlaylist] = {};
  int playlistCount = 0;
  int playlistPos = 0;
  // The follower's progress in the current track shot: the creatures share the follower.
  float savedDistance = 0;
  int savedSegment = 0;

  TrackSet* tracks = nullptr;
  SceneMap* map = nullptr;
  ShotCut cut = nullptr;
  void* cutContext = nullptr;
};

// ---- Functions ------------------------------------------------------------------------------

// Shots beyond the playlist's capacity are left out.
void BuildPlaylist(CameraDirector* director);
void StartShot(CameraDirector* director, ShotEntry entry);
void ChangeShot(CameraDirector* director);
void StartDirector(CameraDirector* director);
// The per-frame step; returns the view matrix to set (the identity when it cannot be built).
Matrix4 StepCamera(CameraDirector* director, float dt);
// StepCamera, then the view transform and the global view frustum.
void UpdateCamera(CameraDirector* director, IDirect3DDevice8* device, float dt);
// The device's view and projection into a frustum.
void ExtractFrustum(IDirect3DDevice8* device, Frustum* frustum);
