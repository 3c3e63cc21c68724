// The scene map: parser, model loading, creature movement and placement (see scene_map.h).
#include "scene/scene_map.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "media/archive_reader.h"
#include "scene/byte_reader.h"
#include "scene/load_cancel.h"
#include "scene/scene_file.h"
#include "scene/model_animation.h"

namespace {

// Reads the map bytes into model slots and object records, loads the models, then serves two
// per-frame passes over the objects. MoveCreatures lends the shared TrackSet to one object after
// another and keeps the result in the object; PlaceMapObject turns that state into the position,
// rotation and pose of the object's model. Objects name their model by index and several may share
// one, so per-object state belongs in MapObject, while a Model holds only what was placed last.
constexpr const char* kModelsFolder = "Models\\";

// Object records are 35 little-endian 4-byte values; the table order of the file.
void DecodeObject(const BYTE record[kMapObjectRecordSize], MapObject* o) {
  // The same 140 bytes are viewed both as floats and as integers, and a field takes the view that
  // suits its type. Values 4 to 19 are the orientation matrix, so the next field starts at 20. The
  // fresh MapObject zeroes what the file does not hold, such as currentSegment, distance and
  // watched.
  float f[35];
  int32_t i[35];
  memcpy(f, record, sizeof f);
  memcpy(i, record, sizeof i);
  *o = MapObject{};
  o->position = {f[0], f[1], f[2]};
  o->size = f[3];
  memcpy(o->orientation.m, &f[4], sizeof o->orientation.m);
  o->fogStart = f[20];
  o->fogEnd = f[21];
  o->viewDistance = f[22];
  o->animationClock = f[23];
  o->reserved1 = i[24];
  o->mode = i[25];
  o->animationSpeed = f[26];
  o->trackOffset = {f[27], f[28], f[29]};
  o->trackIndex = i[30];
  o->startSegment = i[31];
  o->mayBeFilmed = i[32];
  o->reserved2 = i[33];
  o->modelIndex = i[34];
}

// On success the caller owns the bytes and frees them; a null archive or an empty name counts as
// failure.
bool ExtractModelFile(MemoryArchive* archive, const char* name, uint8_t** bytes, uint32_t* size) {
  char path[260];
  snprintf(path, sizeof path, "%s%s", kModelsFolder, name);
  return archive != nullptr && name[0] != 0 && ExtractArchiveFile(bytes, size, path, archive, nullptr);
}

// modelIndex comes straight from the file, so it is range-checked before it indexes the slots;
// nullptr also stands for a slot whose model did not load.
Model* ObjectModel(SceneMap* map, const MapObject& o) {
  if (o.modelIndex < 0 || o.modelIndex >= map->modelCount || !map->slots[o.modelIndex].loaded) return nullptr;
  return &map->slots[o.modelIndex].model;
}

}  // namespace

// ---- Loading ------------------------------------------------------------------------------

void ReadSceneMap(SceneMap* map, const BYTE* bytes, DWORD size) {
  ByteReader r = {bytes, size, 0};
  int32_t models = 0, objects = 0;
  map->modelCount = 0;
  map->objectCount = 0;
  if (!r.ReadInt32(&models)) return;
  for (int32_t m = 0; m < models; ++m) {
    char emd[100], esa[100];
    int32_t alphaRef = 0;
    if (!r.ReadString(emd, sizeof emd) || !r.ReadString(esa, sizeof esa) || !r.ReadInt32(&alphaRef)) return;
    // A model beyond the limit is still read in full before it is dropped, because the object
    // count follows the last model record.
    if (map->modelCount == kMaxMapModels) continue;
    MapModelSlot& slot = map->slots[map->modelCount++];
    strcpy(slot.emdFolder, kModelsFolder);
    strcpy(slot.emdName, emd);
    strcpy(slot.esaFolder, kModelsFolder);
    strcpy(slot.esaName, esa);
    slot.alphaRef = alphaRef;
  }
  if (!r.ReadInt32(&objects)) return;
  for (int32_t o = 0; o < objects && map->objectCount < kMaxMapObjects; ++o) {
    BYTE record[kMapObjectRecordSize];
    if (!r.ReadBytes(record, sizeof record)) return;
    DecodeObject(record, &map->objects[map->objectCount++]);
  }
}

void LoadSceneMap(SceneMap* map, MemoryArchive* archive, const BYTE* bytes, DWORD size) {
  ReadSceneMap(map, bytes, size);
  for (int m = 0; m < map->modelCount && !LoadCancelled(); ++m) {
    MapModelSlot& slot = map->slots[m];
    uint8_t* file = nullptr;
    uint32_t fileSize = 0;
    if (ExtractModelFile(archive, slot.emdName, &file, &fileSize)) {
      slot.loaded = SUCCEEDED(LoadModel(&slot.model, file, fileSize));
      free(file);
      if (slot.loaded) LoadModelTextures(&slot.model, archive);
    }
    if (slot.loaded && ExtractModelFile(archive, slot.esaName, &file, &fileSize)) {
      LoadAnimation(&slot.model, file, fileSize);
      free(file);
    }
  }
}

void LoadSceneMap(SceneMap* map, MemoryArchive* archive, const char* path) {
  std::vector<BYTE> file;
  if (ReadSceneFile(path, &file)) LoadSceneMap(map, archive, file.data(), static_cast<DWORD>(file.size()));
}

// ---- Frame update -------------------------------------------------------------------------

void MoveCreatures(SceneMap* map, float dt) {
  for (int i = 0; i < map->objectCount; ++i) {
    MapObject& o = map->objects[i];
    TrackSet* set = map->tracks;
    if (map->creaturesMove && o.trackIndex != -1 && set != nullptr && TrackUsable(*set, o.trackIndex)) {
      const CameraTrack& track = set->tracks[o.trackIndex];
      // The set is shared with the camera director, so the creature's own state is copied in,
      // advanced and copied back. Afterwards turnRate and useTargets are put back to 0.125 and
      // true, while track keeps the last creature's value.
      set->distance = o.distance;
      // A segment from the file beyond the track would index past its segment lengths.
      set->segment = o.currentSegment >= 0 && o.currentSegment < track.segmentCount ? o.currentSegment : 0;
      set->track = o.trackIndex;
      set->heading = o.heading;
      set->pitch = o.pitch;
      set->useTargets = false;
      set->turnRate = 10.5f;
      Advance(set, dt);
      set->turnRate = 0.125f;
      set->useTargets = true;
      // The shot on a creature ends when its track wraps around.
      if (o.watched && o.mayBeFilmed != 0) o.watched = !set->endReached;
      o.heading = set->heading;
      o.pitch = set->pitch;
      o.trackPosition = set->position;
      o.distance = set->distance;
      o.currentSegment = set->segment;
    }
    if (Model* model = ObjectModel(map, o); model != nullptr && model->animationLoaded) {
      o.animationClock = AdvanceAnimationClock(o.animationClock, dt, o.animationSpeed, model->duration);
    }
    if (o.mode != 1) o.auxAngles[0] = o.auxAngles[1] = o.auxAngles[2] = 0;
  }
}

// ---- Drawing ------------------------------------------------------------------------------

bool PlaceMapObject(SceneMap* map, int objectIndex, const Matrix4& view) {
  MapObject& o = map->objects[objectIndex];
  if (o.mayBeFilmed != 0 && !o.watched) return false;
  Model* model = ObjectModel(map, o);
  if (model == nullptr) return false;
  FitModelHeight(model, o.size);
  // A viewDistance of -1 means no limit. The depth is the view-space z, not the straight-line
  // distance, and its absolute value treats points behind the camera like those in front: z = -50
  // gives 50, which is beyond a viewDistance of 40.
  if (o.viewDistance != -1) {
    const float(*v)[4] = view.m;
    float depth = fabsf(o.position.x * v[0][2] + o.position.y * v[1][2] + o.position.z * v[2][2] + v[3][2]);
    if (depth > o.viewDistance) return false;
  }
  const bool onTrack = map->creaturesMove && o.trackIndex != -1;
  if (onTrack) {
    float y = o.mode == 1 ? o.position.y : o.trackPosition.y - o.trackOffset.y;
    SetModelPosition(model, o.trackPosition.x - o.trackOffset.x, y, o.trackPosition.z - o.trackOffset.z);
    model->rotationOrder = 5;
    SetModelAngles(model, 0, o.heading, -o.pitch);
    // With row vectors the left matrix applies first: orientation, then heading and pitch, then
    // the auxiliary angles. This product must be taken before the next SetModelAngles call
    // replaces model->rotation.
    Matrix4 m = MatrixMultiply(o.orientation, model->rotation);
    SetModelAngles(model, o.auxAngles[0], o.auxAngles[1], o.auxAngles[2]);
    SetModelRotation(model, MatrixMultiply(m, model->rotation));
  } else {
    SetModelPosition(model, o.position.x, o.position.y, o.position.z);
    SetModelAngles(model, o.auxAngles[0], o.auxAngles[1], o.auxAngles[2]);
    SetModelRotation(model, MatrixMultiply(o.orientation, model->rotation));
  }
  SetAnimationTime(model, o.animationClock);
  // MoveCreatures has already advanced the clock, so the pose is taken with a step of 0.
  PoseModel(model, 0);
  model->alphaRef = map->slots[o.modelIndex].alphaRef;
  return true;
}

void DrawSceneMap(SceneMap* map, IDirect3DDevice8* device, const Matrix4& view, const Frustum& frustum) {
  for (int i = 0; i < map->objectCount; ++i) {
    // Placing and drawing must alternate: if every object were placed first, those sharing a model
    // would all be drawn at the last one's position and pose.
    if (PlaceMapObject(map, i, view)) DrawModel(&map->slots[map->objects[i].modelIndex].model, device, frustum);
  }
}
