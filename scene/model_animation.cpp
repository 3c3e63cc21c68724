// Bone animation and CPU skinning of EMD models (see model_animation.h).
#include "scene/model_animation.h"

#include <math.h>

#include "media/vertex_buffer_pool.h"
#include "scene/byte_reader.h"

namespace {

// Wraps t into (0, period] by whole periods, as repeated subtraction would, without looping
// once per period on a clock that jumped far ahead.
float WrapTime(float t, float period) {
  if (!(period > 0) || !(t > period)) return t;
  float wrapped = fmodf(t, period);
  return wrapped == 0 ? period : wrapped;
}

template <typename Key>
bool ReadKeys(ByteReader* r, std::vector<Key>* keys) {
  static_assert(sizeof(Key) % 4 == 0);
  int32_t count = 0;
  if (!r->ReadInt32(&count) || count < 0 || static_cast<DWORD>(count) > r->Remaining() / sizeof(Key)) return false;
  keys->resize(count);
  return count == 0 || r->ReadBytes(keys->data(), static_cast<DWORD>(count * sizeof(Key)));
}

// The pair of keys around time and the fraction between them; a time at or past the last key
// takes the last key unchanged.
template <typename Key>
void Bracket(const std::vector<Key>& keys, float time, int32_t spacing, int* k, float* f) {
  const int n = static_cast<int>(keys.size());
  // Clamped as a float first, so no clock converts outside the int range.
  float index = time / spacing;
  int i = index >= 0 ? (index < n ? static_cast<int>(index) : n) : 0;
  *f = 0;
  if (i >= n - 1) {
    *k = n - 1;
    return;
  }
  *k = i;
  // Key times are any int32 the file holds; their difference needs more bits.
  const int64_t span = int64_t(keys[i + 1].time) - keys[i].time;
  if (span != 0) *f = (time - static_cast<float>(keys[i].time)) / static_cast<float>(span);
}

void PoseBone(ModelBone* bone, float time, int32_t spacing) {
  Vec3 position = {};
  Vec4 rotation = {0, 0, 0, 1};
  int k = 0;
  float f = 0;
  if (!bone->positionKeys.empty()) {
    Bracket(bone->positionKeys, time, spacing, &k, &f);
    position = bone->positionKeys[k].position;
    if (f != 0) {
      Vec3 next = bone->positionKeys[k + 1].position;
      position = Vec3Add(position, Vec3Scale(f, Vec3Sub(next, position)));
    }
  }
  if (!bone->rotationKeys.empty()) {
    Bracket(bone->rotationKeys, time, spacing, &k, &f);
    rotation = bone->rotationKeys[k].rotation;
    if (f != 0) rotation = Slerp(rotation, bone->rotationKeys[k + 1].rotation, f);
  }
  bone->rotation = QuaternionMatrix(rotation);
  Matrix4 translation = MatrixIdentity();
  translation.m[3][0] = position.x, translation.m[3][1] = position.y, translation.m[3][2] = position.z;
  bone->pose = MatrixMultiply(bone->rotation, translation);
}

Vec3 Blend(const std::vector<SkinInfluence>& list, const std::vector<ModelBone>& bones, bool rotationOnly) {
  Vec3 sum = {};
  for (const SkinInfluence& s : list) {
    const ModelBone& bone = bones[s.bone];
    Vec4 p = TransformPoint(s.v, rotationOnly ? bone.rotation : bone.pose);
    sum = Vec3Add(sum, Vec3Scale(s.weight, {p.x, p.y, p.z}));
  }
  return sum;
}

bool IsZero(Vec3 v) { return v.x == 0 && v.y == 0 && v.z == 0; }

void SkinMesh(ModelMesh* mesh, const std::vector<ModelBone>& bones) {
  for (size_t i = 0; i < mesh->positionInfluences.size(); ++i) {
    mesh->skinnedPositions[i] = Blend(mesh->positionInfluences[i], bones, false);
  }
  // Normals are turned by the bone rotations only and not renormalised.
  for (size_t j = 0; j < mesh->normalInfluences.size(); ++j) {
    mesh->skinnedNormals[j] = Blend(mesh->normalInfluences[j], bones, true);
  }
  for (UniqueVertex& u : mesh->uniqueVertices) {
    Vec3 p = mesh->skinnedPositions[u.positionIndex], n = mesh->skinnedNormals[u.normalIndex];
    u.x = p.x, u.y = p.y, u.z = p.z;
    u.nx = n.x, u.ny = n.y, u.nz = n.z;
  }
  if (!mesh->drawable) return;
  auto* vb = static_cast<SceneVertex2*>(LockVertexBuffer(mesh->vertexBuffer));
  if (vb == nullptr) return;
  // A zero vector (a position or normal without influences) keeps the buffer's previous value.
  for (size_t i = 0; i < mesh->uniqueVertices.size(); ++i) {
    const UniqueVertex& u = mesh->uniqueVertices[i];
    if (!IsZero({u.x, u.y, u.z})) vb[i].x = u.x, vb[i].y = u.y, vb[i].z = u.z;
    if (!IsZero({u.nx, u.ny, u.nz})) vb[i].nx = u.nx, vb[i].ny = u.ny, vb[i].nz = u.nz;
  }
  UnlockVertexBuffer(mesh->vertexBuffer);
}

}  // namespace

HRESULT LoadAnimation(Model* model, const BYTE* bytes, DWORD size) {
  ByteReader r = {bytes, size, 0};
  model->animationLoaded = false;
  int32_t duration = 0, spacing = 0;
  if (!r.ReadInt32(&duration) || !r.ReadInt32(&spacing) || duration <= 0 || spacing <= 0) return E_FAIL;
  for (ModelBone& bone : model->bones) {
    if (!ReadKeys(&r, &bone.positionKeys) || !ReadKeys(&r, &bone.rotationKeys)) {
      for (ModelBone& b : model->bones) b.positionKeys.clear(), b.rotationKeys.clear();
      return E_FAIL;
    }
  }
  model->duration = duration;
  model->keySpacing = spacing;
  model->animationLoaded = true;
  model->animationTime = 0;
  return S_OK;
}

void SetAnimationTime(Model* model, float ms) { model->animationTime = ms; }

void PoseModel(Model* model, float dt) {
  if (!model->animationLoaded || model->bones.empty()) return;
  model->animationTime = WrapTime(model->animationTime + dt, static_cast<float>(model->duration));
  // A clock before the loop (a negative or broken start from the map file) poses at its start.
  if (!(model->animationTime >= 0)) model->animationTime = 0;
  for (ModelBone& bone : model->bones) PoseBone(&bone, model->animationTime, model->keySpacing);
  for (ModelMesh& mesh : model->meshes) {
    if (mesh.positionInfluences.empty() || mesh.normalInfluences.empty()) continue;
    SkinMesh(&mesh, model->bones);
  }
}

Vec4 Slerp(Vec4 a, Vec4 b, float t) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  if (d < 0) {
    d = -d;
    b = {-b.x, -b.y, -b.z, -b.w};
  }
  float s0 = 1 - t, s1 = t;
  if (1 - d > 1e-6f) {
    float theta = acosf(d > 1 ? 1 : d);
    float sinTheta = sinf(theta);
    s0 = sinf((1 - t) * theta) / sinTheta;
    s1 = sinf(t * theta) / sinTheta;
  }
  return {s0 * a.x + s1 * b.x, s0 * a.y + s1 * b.y, s0 * a.z + s1 * b.z, s0 * a.w + s1 * b.w};
}

Matrix4 QuaternionMatrix(Vec4 q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  Matrix4 m = MatrixIdentity();
  m.m[0][0] = 1 - 2 * (y * y + z * z), m.m[0][1] = 2 * (x * y + w * z), m.m[0][2] = 2 * (x * z - w * y);
  m.m[1][0] = 2 * (x * y - w * z), m.m[1][1] = 1 - 2 * (x * x + z * z), m.m[1][2] = 2 * (y * z + w * x);
  m.m[2][0] = 2 * (x * z + w * y), m.m[2][1] = 2 * (y * z - w * x), m.m[2][2] = 1 - 2 * (x * x + y * y);
  return m;
}

float AdvanceAnimationClock(float clock, float dt, float speed, int32_t duration) {
  return WrapTime(clock + dt * 100 * speed, static_cast<float>(duration));
}
