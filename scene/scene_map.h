// The scene map ("Data/Map.emp"): the model slots of the landscape and the objects placed with
// them. Static objects stand where the file puts them; creatures follow creature tracks, are
// animated, and those that may be filmed are drawn only while the camera director films them.
#pragma once

#include <d3d8.h>
#include <stdint.h>
#include <windows.h>

#include "scene/camera_tracks.h"
#include "scene/model.h"
#include "scene/scene_math.h"

struct MemoryArchive;

// ---- Types ------------------------------------------------------------------------------

constexpr int kMaxMapModels = 50;
constexpr int kMaxMapObjects = 200;
// One object record: 35 four-byte values.
constexpr DWORD kMapObjectRecordSize = 140;

struct MapModelSlot {
  Model model;
  bool loaded = false;  // LoadModel succeeded
  char emdFolder[100] = {};
  char emdName[100] = {};
  char esaFolder[100] = {};
  char esaName[100] = {};
  int32_t alphaRef = 0;
};

struct MapObject {
  Vec3 position;
  float size, fogStart, fogEnd, viewDistance;
  int32_t reserved1;
  Matrix4 orientation;
  int32_t modelIndex;
  float animationClock;
  int32_t startSegment, currentSegment;
  float distance;
  Vec3 trackOffset;
  int32_t trackIndex;
  Vec3 trackPosition;
  float heading, pitch;
  float auxAngles[3];
  int32_t mode, reserved2;
  int32_t mayBeFilmed;
  bool watched;
  float animationSpeed;
};

struct SceneMap {
  int objectCount = 0;
  MapObject objects[kMaxMapObjects] = {};
  int modelCount = 0;
  MapModelSlot slots[kMaxMapModels];
  bool creaturesMove = false;
  TrackSet* tracks = nullptr;
};

// ---- Functions ------------------------------------------------------------------------------

// Parses the object list and loads every model, its textures and its animation from the
// archive. Records beyond 50 models or 200 objects are read past and dropped; a file that ends
// inside a record keeps the records read completely.
void LoadSceneMap(SceneMap* map, MemoryArchive* archive, const BYTE* bytes, DWORD size);
// The same for the file at path on disk (its models still come from the archive); a file that
// cannot be read loads nothing.
void LoadSceneMap(SceneMap* map, MemoryArchive* archive, const char* path);
// Parses the file only (no models are loaded): the names, alpha references and objects.
void ReadSceneMap(SceneMap* map, const BYTE* bytes, DWORD size);
// Moves the creatures along their tracks and runs every animation clock (dt in 100 ms units).
void MoveCreatures(SceneMap* map, float dt);
// Places, poses and draws every object; view is the current view matrix.
void DrawSceneMap(SceneMap* map, IDirect3DDevice8* device, const Matrix4& view, const Frustum& frustum);
// Places and poses one object's model for drawing; false when the object is not drawn (a
// creature that may be filmed and is not watched, beyond its view distance, or without model).
bool PlaceMapObject(SceneMap* map, int objectIndex, const Matrix4& view);
