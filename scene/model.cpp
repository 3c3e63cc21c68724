// EMD models: parser, vertex merging, transform and two-pass drawing (see model.h).
#include "scene/model.h"

#include <stdio.h>
#include <string.h>

#include <unordered_map>

#include "media/vertex_buffer_pool.h"
#include "scene/archive_texture.h"
#include "scene/byte_reader.h"
#include "scene/scene_file.h"

namespace {

// Turns the bytes of an EMD file into drawable meshes, places the model in the world and draws it.
// Loading parses materials, bones and meshes in file order, merges face corners into indexed
// vertices, fills the pooled buffers, then computes the boxes that centring and culling rely on.
// The setters store their part of the transform and mark the model dirty; the world matrix is
// rebuilt at the end of a load or at the next draw. Indices are checked while parsing, so merging,
// skinning and drawing use them unchecked.
constexpr int16_t kEmdVersion = 512;

// ---- Parsing ------------------------------------------------------------------------------

bool ReadCount16(ByteReader* r, int* out) {
  int16_t n = 0;
  // Negative counts stop here, so callers can size vectors with the result. The upper limit of
  // 32767 also lets position and normal indices fit the uint16_t fields of UniqueVertex.
  if (!r->ReadInt16Slot(&n) || n < 0) return false;
  *out = n;
  return true;
}

bool ReadCount32(ByteReader* r, int* out) {
  int32_t n = 0;
  if (!r->ReadInt32(&n) || n < 0) return false;
  *out = n;
  return true;
}

// Reads count records of recordSize bytes into v, checking the size before allocating.
template <typename T>
bool ReadArray(ByteReader* r, int count, std::vector<T>* v) {
  static_assert(sizeof(T) % 4 == 0);
  // Dividing the remaining bytes, rather than multiplying count, cannot overflow. With 100 bytes
  // left and 12-byte Triples, 100 / 12 = 8, so a count of 9 is refused before anything is
  // allocated.
  if (static_cast<DWORD>(count) > r->Remaining() / sizeof(T)) return false;
  v->resize(count);
  return count == 0 || r->ReadBytes(v->data(), static_cast<DWORD>(count * sizeof(T)));
}

// With a limit of 0 any face fails, so a mesh that has faces but no positions or normals is
// rejected.
bool IndicesBelow(const std::vector<Triple>& faces, int limit) {
  for (const Triple& f : faces) {
    for (int32_t i : f.i) {
      if (i < 0 || i >= limit) return false;
    }
  }
  return true;
}

bool ReadMaterial(ByteReader* r, ModelMaterial* m) {
  float colours[9], power;
  // The order of this chain is the order of the fields in the file; each read starts where the
  // last one ended, so the calls cannot be rearranged.
  if (!r->ReadBytes(colours, sizeof colours) || !r->ReadFloat(&power) || !r->ReadInt32(&m->uMirror) ||
      !r->ReadInt32(&m->vMirror) || !r->ReadString(m->texture.path, sizeof m->texture.path) ||
      !r->ReadString(m->secondTexture.path, sizeof m->secondTexture.path)) {
    return false;
  }
  strcpy(m->texture.name, "Texture\\");
  strcpy(m->secondTexture.name, "Texture\\");
  m->material = {};
  m->material.Ambient = {colours[0], colours[1], colours[2], 1};
  m->material.Diffuse = {colours[3], colours[4], colours[5], 1};
  m->material.Specular = {colours[6], colours[7], colours[8], 1};
  m->material.Power = 50;  // the file's power is replaced
  return true;
}

bool ReadInfluences(ByteReader* r, int expected, int boneCount, std::vector<std::vector<SkinInfluence>>* lists) {
  int count = 0;
  if (!ReadCount16(r, &count)) return false;
  // Skinned meshes list one influence list per position (or normal); others none.
  if (count != 0 && count != expected) return false;
  // A count of 0 leaves the list empty, which is how PoseModel recognises a mesh it must not skin.
  lists->resize(count);
  for (std::vector<SkinInfluence>& list : *lists) {
    int entries = 0;
    if (!ReadCount32(r, &entries) || !ReadArray(r, entries, &list)) return false;
    for (const SkinInfluence& s : list) {
      // Blend indexes the bone array with this value directly, so a bad bone has to be refused
      // here.
      if (s.bone < 0 || s.bone >= boneCount) return false;
    }
  }
  return true;
}

bool ReadMesh(ByteReader* r, const Model& model, ModelMesh* mesh) {
  int32_t material = 0;
  int p = 0, n = 0, f = 0, sets = 0;
  if (!r->ReadString(mesh->name, sizeof mesh->name) || !r->ReadInt32(&material)) return false;
  // -1 is allowed and means no material. The upper check needs the complete material list, which
  // is why materials are parsed before meshes.
  if (material < -1 || material >= static_cast<int32_t>(model.materials.size())) return false;
  mesh->material = material;
  if (!ReadCount16(r, &p) || !ReadArray(r, p, &mesh->positions)) return false;
  if (!ReadCount16(r, &n) || !ReadArray(r, n, &mesh->normals)) return false;
  // Both face arrays have f entries, so entry k of each describes the same triangle: one gives its
  // positions, the other its normals.
  if (!ReadCount16(r, &f) || !ReadArray(r, f, &mesh->positionFaces) || !ReadArray(r, f, &mesh->normalFaces)) {
    return false;
  }
  if (!IndicesBelow(mesh->positionFaces, p) || !IndicesBelow(mesh->normalFaces, n)) return false;
  if (!ReadCount32(r, &sets)) return false;
  for (int s = 0; s < sets; ++s) {
    TextureSet set;
    int c = 0;
    // A coordinate is a u, v pair of 8 bytes. With 100 bytes left at most 12 pairs pass, and the
    // bound also keeps 8u * c below from overflowing.
    if (!ReadCount32(r, &c) || c > static_cast<int>(r->Remaining() / 8)) return false;
    set.coordinates.resize(2 * static_cast<size_t>(c));
    if (c > 0 && !r->ReadBytes(set.coordinates.data(), 8u * c)) return false;
    // One Triple per face, in the same order as positionFaces, so CornerUv can look a corner up by
    // face number.
    if (!ReadArray(r, f, &set.corners) || !IndicesBelow(set.corners, c)) return false;
    mesh->textureSets.push_back(std::move(set));
  }
  const int bones = static_cast<int>(model.bones.size());
  if (!ReadInfluences(r, p, bones, &mesh->positionInfluences) || !ReadInfluences(r, n, bones, &mesh->normalInfluences)) {
    return false;
  }
  // Sized like the source arrays because SkinMesh reads them through positionIndex and
  // normalIndex. They start at zero, and SkinMesh leaves the buffer's value alone for a zero
  // vector.
  mesh->skinnedPositions.assign(p, Vec3{});
  mesh->skinnedNormals.assign(n, Vec3{});
  return true;
}

// Only the last letter counts: "wood.tga" and "wood.dds" give true, "wood.bmp" gives false.
bool EndsWithAlphaLetter(const char* name) {
  size_t length = strlen(name);
  if (length == 0) return false;
  char last = name[length - 1];
  return last == 'A' || last == 'a' || last == 's' || last == 'S';
}

// ---- Vertex merging -----------------------------------------------------------------------

// Exact float equality of position, normal and both uv pairs, as bit patterns with -0 read as +0.
struct VertexKey {
  // Position, normal and two uv pairs, in the order KeyOf lists them. Colour is left out because
  // it is the same for every corner.
  uint32_t bits[10];
  bool operator==(const VertexKey& o) const { return memcmp(bits, o.bits, sizeof bits) == 0; }
};

struct VertexKeyHash {
  size_t operator()(const VertexKey& k) const {
    uint64_t h = 1469598103934665603ull;
    // The multiply after each xor makes the result depend on the order of the words, so swapped
    // components tend to hash apart. Keys that compare equal hash equal, since both work on the
    // same bits.
    for (uint32_t b : k.bits) h = (h ^ b) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};

VertexKey KeyOf(const UniqueVertex& v) {
  const float values[10] = {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u0, v.v0, v.u1, v.v1};
  VertexKey key;
  for (int i = 0; i < 10; ++i) {
    // -0 compares equal to 0 and is replaced by +0. Otherwise the two would differ in their sign
    // bit and split one vertex into two.
    float value = values[i] == 0 ? 0.0f : values[i];
    memcpy(&key.bits[i], &value, 4);
  }
  return key;
}

void CornerUv(const ModelMesh& mesh, int set, int face, int corner, float* u, float* v) {
  *u = *v = 0;
  // A mesh without this texture set gets 0, 0 for each corner, so the missing uv pair does not
  // keep vertices from merging.
  if (set >= static_cast<int>(mesh.textureSets.size())) return;
  const TextureSet& s = mesh.textureSets[set];
  int index = s.corners[face].i[corner];
  *u = s.coordinates[2 * index];
  *v = s.coordinates[2 * index + 1];
}

// Merges the face corners into unique vertices; false when more than 65535 would be needed.
bool MergeVertices(ModelMesh* mesh, std::vector<uint16_t>* indices) {
  std::unordered_map<VertexKey, uint16_t, VertexKeyHash> seen;
  const int faces = static_cast<int>(mesh->positionFaces.size());
  indices->resize(3 * static_cast<size_t>(faces));
  mesh->uniqueVertices.clear();
  for (int f = 0; f < faces; ++f) {
    for (int k = 0; k < 3; ++k) {
      int pi = mesh->positionFaces[f].i[k], ni = mesh->normalFaces[f].i[k];
      UniqueVertex v = {};
      v.x = mesh->positions[pi].x, v.y = mesh->positions[pi].y, v.z = mesh->positions[pi].z;
      v.nx = mesh->normals[ni].x, v.ny = mesh->normals[ni].y, v.nz = mesh->normals[ni].z;
      v.colour = 0xFFFFFFFF;
      CornerUv(*mesh, 0, f, k, &v.u0, &v.v0);
      CornerUv(*mesh, 1, f, k, &v.u1, &v.v1);
      v.positionIndex = static_cast<uint16_t>(pi);
      v.normalIndex = static_cast<uint16_t>(ni);
      // The value offered is the index the vertex would get if it is new; for a known key the
      // stored index comes back. Two triangles of a flat quad with matching uvs have 6 corners but
      // give 4 vertices, with indices such as 0 1 2 0 2 3.
      auto [it, added] = seen.try_emplace(KeyOf(v), static_cast<uint16_t>(mesh->uniqueVertices.size()));
      if (added) {
        // The check runs before the push, so 65535 vertices with indices 0 to 65534 are accepted
        // and the next new one ends the merge.
        if (mesh->uniqueVertices.size() == kMaxUniqueVertices) return false;
        mesh->uniqueVertices.push_back(v);
      }
      (*indices)[3 * f + k] = it->second;
    }
  }
  return true;
}

void BuildMeshBuffers(ModelMesh* mesh) {
  // Set to true again only after both buffers are filled, so each early return below leaves a mesh
  // that DrawModel passes over.
  mesh->drawable = false;
  std::vector<uint16_t> indices;
  if (mesh->positionFaces.empty()) return;
  if (!MergeVertices(mesh, &indices)) {
    // Drops the partial result, so SkinMesh has no vertices to update for this mesh.
    mesh->uniqueVertices.clear();
    return;
  }
  const UINT unique = static_cast<UINT>(mesh->uniqueVertices.size());
  if (FAILED(CreateIndexBuffer(mesh->indexBuffer, static_cast<UINT>(indices.size())))) return;
  uint16_t* ib = LockIndexBuffer(mesh->indexBuffer);
  if (ib == nullptr) return;
  memcpy(ib, indices.data(), indices.size() * sizeof(uint16_t));
  UnlockIndexBuffer(mesh->indexBuffer);
  if (FAILED(CreateVertexBuffer(mesh->vertexBuffer, kSceneVertex2Fvf, unique))) return;
  auto* vb = static_cast<SceneVertex2*>(LockVertexBuffer(mesh->vertexBuffer));
  if (vb == nullptr) return;
  // Buffer slot i holds uniqueVertices[i]. SkinMesh relies on this match when it writes moved
  // vertices back, so both must keep the same order.
  for (UINT i = 0; i < unique; ++i) {
    const UniqueVertex& u = mesh->uniqueVertices[i];
    vb[i] = {u.x, u.y, u.z, u.nx, u.ny, u.nz, u.colour, u.u0, u.v0, u.u1, u.v1};
  }
  UnlockVertexBuffer(mesh->vertexBuffer);
  mesh->drawable = true;
}

void ComputeBounds(Model* model) {
  bool first = true;
  for (ModelMesh& mesh : model->meshes) {
    // An empty mesh has no positions[0] to start from, and counting its box would pull the model's
    // box towards the origin.
    if (mesh.positions.empty()) continue;
    mesh.boundsMax = mesh.boundsMin = mesh.positions[0];
    for (const Vec3& p : mesh.positions) {
      mesh.boundsMax = {p.x > mesh.boundsMax.x ? p.x : mesh.boundsMax.x, p.y > mesh.boundsMax.y ? p.y : mesh.boundsMax.y,
                        p.z > mesh.boundsMax.z ? p.z : mesh.boundsMax.z};
      mesh.boundsMin = {p.x < mesh.boundsMin.x ? p.x : mesh.boundsMin.x, p.y < mesh.boundsMin.y ? p.y : mesh.boundsMin.y,
                        p.z < mesh.boundsMin.z ? p.z : mesh.boundsMin.z};
    }
    // Minimum plus half the size: from -1 to 3 the centre is -1 + 0.5 * 4 = 1. The radius then
    // reaches from there to a box corner, so the sphere encloses the whole box.
    mesh.centre = Vec3Add(mesh.boundsMin, Vec3Scale(0.5f, Vec3Sub(mesh.boundsMax, mesh.boundsMin)));
    mesh.radius = Vec3Length(Vec3Sub(mesh.boundsMax, mesh.centre));
    // The model's box starts as the first non-empty mesh's box rather than at zero, so a model
    // lying away from the origin does not get a box stretched to it.
    if (first) {
      model->boundsMax = mesh.boundsMax;
      model->boundsMin = mesh.boundsMin;
      first = false;
    }
    const Vec3 &hi = mesh.boundsMax, &lo = mesh.boundsMin;
    Vec3& mhi = model->boundsMax;
    Vec3& mlo = model->boundsMin;
    mhi = {hi.x > mhi.x ? hi.x : mhi.x, hi.y > mhi.y ? hi.y : mhi.y, hi.z > mhi.z ? hi.z : mhi.z};
    mlo = {lo.x < mlo.x ? lo.x : mlo.x, lo.y < mlo.y ? lo.y : mlo.y, lo.z < mlo.z ? lo.z : mlo.z};
  }
}

// Returns false at the first bad field and may leave the model half filled; LoadModel then throws
// that away.
bool ParseModel(Model* model, ByteReader* r) {
  char magic[4];
  int16_t version = 0;
  if (!r->ReadBytes(magic, 4) || memcmp(magic, "emd", 4) != 0 || !r->ReadBytes(&version, 2) ||
      version != kEmdVersion) {
    return false;
  }
  int materials = 0, bones = 0, meshes = 0;
  if (!ReadCount16(r, &materials)) return false;
  for (int i = 0; i < materials; ++i) {
    ModelMaterial m = {};
    if (!ReadMaterial(r, &m)) return false;
    model->materials.push_back(m);
  }
  if (!ReadCount32(r, &bones)) return false;
  for (int i = 0; i < bones; ++i) {
    ModelBone bone = {};
    if (!r->ReadString(bone.name, sizeof bone.name) || !r->ReadInt32(&bone.parent)) return false;
    // Identity until PoseModel computes the first pose from the animation keys.
    bone.rotation = bone.pose = MatrixIdentity();
    model->bones.push_back(std::move(bone));
  }
  if (!ReadCount16(r, &meshes)) return false;
  for (int i = 0; i < meshes; ++i) {
    ModelMesh mesh = {};
    if (!ReadMesh(r, *model, &mesh)) return false;
    const int32_t mi = mesh.material;
    // Decided while path still holds the file's own texture name, before LoadModelTextures can
    // replace the reference. A mesh without material counts as opaque.
    mesh.alpha = mi >= 0 && EndsWithAlphaLetter(model->materials[mi].texture.path);
    model->meshes.push_back(std::move(mesh));
  }
  return true;
}

// Translation sits in row 3, so points are row vectors and row i is the image of axis i. At 90
// degrees this turns +y to -z, RotationY turns +x to +z, and RotationZ turns +x to -y.
Matrix4 RotationX(float degrees) {
  float c = Cos(degrees * DEG_TO_RAD), s = Sin(degrees * DEG_TO_RAD);
  Matrix4 m = MatrixIdentity();
  m.m[1][1] = c, m.m[1][2] = -s, m.m[2][1] = s, m.m[2][2] = c;
  return m;
}

Matrix4 RotationY(float degrees) {
  float c = Cos(degrees * DEG_TO_RAD), s = Sin(degrees * DEG_TO_RAD);
  Matrix4 m = MatrixIdentity();
  m.m[0][0] = c, m.m[0][2] = s, m.m[2][0] = -s, m.m[2][2] = c;
  return m;
}

Matrix4 RotationZ(float degrees) {
  float c = Cos(degrees * DEG_TO_RAD), s = Sin(degrees * DEG_TO_RAD);
  Matrix4 m = MatrixIdentity();
  m.m[0][0] = c, m.m[0][1] = -s, m.m[1][0] = s, m.m[1][1] = c;
  return m;
}

// Turns the mesh box into an axis-aligned box in world space. A rotated box therefore gives a
// larger one, which can keep a mesh that is just out of view but does not lose any part of the
// original box.
void WorldBox(const ModelMesh& mesh, const Matrix4& world, Vec3 corners[8]) {
  Vec3 lo = {}, hi = {};
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i choose the maximum for x, y and z: i = 5 is binary 101, so maximum
    // x, minimum y, maximum z.
    Vec3 c = {(i & 1) ? mesh.boundsMax.x : mesh.boundsMin.x, (i & 2) ? mesh.boundsMax.y : mesh.boundsMin.y,
              (i & 4) ? mesh.boundsMax.z : mesh.boundsMin.z};
    Vec4 w = TransformPoint(c, world);
    if (i == 0) lo = hi = {w.x, w.y, w.z};
    lo = {w.x < lo.x ? w.x : lo.x, w.y < lo.y ? w.y : lo.y, w.z < lo.z ? w.z : lo.z};
    hi = {w.x > hi.x ? w.x : hi.x, w.y > hi.y ? w.y : hi.y, w.z > hi.z ? w.z : hi.z};
  }
  for (int i = 0; i < 8; ++i) {
    corners[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
  }
}

}  // namespace

// ---- Loading ------------------------------------------------------------------------------

HRESULT LoadModel(Model* model, const BYTE* bytes, DWORD size) {
  Model fresh;
  // Scale is the one setting that survives a reload; position, angles, rotation and flags return
  // to their defaults.
  fresh.scale = model->scale;
  *model = std::move(fresh);
  ByteReader r = {bytes, size, 0};
  if (!ParseModel(model, &r)) {
    Model empty;
    *model = std::move(empty);
    return E_FAIL;
  }
  for (ModelMesh& mesh : model->meshes) {
    BuildMeshBuffers(&mesh);
    model->hasAlpha = model->hasAlpha || mesh.alpha;
  }
  ComputeBounds(model);
  // Has to follow ComputeBounds, because the centring matrix and half extents are derived from the
  // model's box.
  SetModelScale(model, model->scale.x, model->scale.y, model->scale.z);
  RebuildWorld(model);
  return S_OK;
}

HRESULT LoadModel(Model* model, const char* path) {
  std::vector<BYTE> file;
  if (!ReadSceneFile(path, &file)) {
    fputs("Couldn't open the model file.\n", stdout);
    return E_FAIL;
  }
  return LoadModel(model, file.data(), static_cast<DWORD>(file.size()));
}

void LoadModelTextures(Model* model, MemoryArchive* archive) {
  for (ModelMaterial& m : model->materials) {
    TextureRef ref = LoadArchiveTexture(archive, "Texture\\", m.texture.path);
    // A negative index means the load failed; the material then keeps its old reference, including
    // the file name.
    if (ref.index >= 0) m.texture = ref;
  }
}

// ---- Transform ----------------------------------------------------------------------------

void SetModelScale(Model* model, float sx, float sy, float sz) {
  model->scale = {sx, sy, sz};
  Vec3 c = Vec3Add(model->boundsMin, Vec3Scale(0.5f, Vec3Sub(model->boundsMax, model->boundsMin)));
  Matrix4& n = model->centring;
  n = MatrixIdentity();
  n.m[0][0] = sx, n.m[1][1] = sy, n.m[2][2] = sz;
  // The offset is applied after scaling, so it must be scaled too. For a box from x = 2 to 6 with
  // sx = 3, the centre 4 gives -12, and the edge 6 lands at 18 - 12 = 6, equal to the half extent
  // (6 - 2) * 3 / 2.
  n.m[3][0] = -c.x * sx, n.m[3][1] = -c.y * sy, n.m[3][2] = -c.z * sz;
  model->halfExtents = {(model->boundsMax.x - model->boundsMin.x) * sx / 2,
                        (model->boundsMax.y - model->boundsMin.y) * sy / 2,
                        (model->boundsMax.z - model->boundsMin.z) * sz / 2};
  model->dirty = true;
}

void FitModelHeight(Model* model, float h) {
  float height = model->boundsMax.y - model->boundsMin.y;
  // Written as a negated test so that a NaN height also returns here.
  if (!(height > 0)) return;  // a flat (or empty) box has no height to fit
  // The box is unscaled, so the result replaces the current scale instead of multiplying it. A box
  // 4 high fitted to 10 gets 2.5 whatever the scale was before.
  float s = h / height;
  SetModelScale(model, s, s, s);
}

void SetModelPosition(Model* model, float x, float y, float z) {
  model->position = {x, y, z};
  model->dirty = true;
}

void SetModelAngles(Model* model, float a, float b, float c) {
  model->angles[0] = a, model->angles[1] = b, model->angles[2] = c;
  Matrix4 rx = RotationX(a), ry = RotationY(b), rz = RotationZ(c);
  // The leftmost matrix acts first on a point. Order 3, for example, turns about y, then z, then
  // x.
  const Matrix4* orders[6][3] = {{&rx, &ry, &rz}, {&rx, &rz, &ry}, {&ry, &rx, &rz},
                                 {&ry, &rz, &rx}, {&rz, &rx, &ry}, {&rz, &ry, &rx}};
  if (model->rotationOrder >= 0 && model->rotationOrder < 6) {
    const Matrix4* const* f = orders[model->rotationOrder];
    model->rotation = MatrixMultiply(MatrixMultiply(*f[0], *f[1]), *f[2]);
  }
  model->dirty = true;
}

// The stored angles are left as they are, and a later SetModelAngles with a valid order replaces
// this matrix.
void SetModelRotation(Model* model, const Matrix4& rotation) {
  model->rotation = rotation;
  model->dirty = true;
}

void RebuildWorld(Model* model) {
  model->world = MatrixMultiply(model->centring, model->rotation);
  // Adding the position after the product keeps it out of the rotation. The model turns about the
  // centre of its box, and that centre ends up at position.
  model->world.m[3][0] += model->position.x;
  model->world.m[3][1] += model->position.y;
  model->world.m[3][2] += model->position.z;
  model->dirty = false;
}

// ---- Drawing ------------------------------------------------------------------------------

void DrawModel(Model* model, IDirect3DDevice8* device, const Frustum& frustum) {
  D3DMATERIAL8 keptMaterial = {};
  D3DMATRIX keptWorld = {};
  device->GetMaterial(&keptMaterial);
  device->GetTransform(D3DTS_WORLD, &keptWorld);
  if (model->dirty) RebuildWorld(model);
  D3DMATRIX world;
  memcpy(&world, &model->world, sizeof world);
  device->SetTransform(D3DTS_WORLD, &world);

  const int passes = model->hasAlpha ? 2 : 1;
  // No mesh can have material -2, so the first visible mesh binds its texture, or clears it for
  // -1.
  int32_t lastMaterial = -2;
  for (int pass = 0; pass < passes; ++pass) {
    if (pass == 1) {
      // Takes alpha from the texture alone, so the alpha test and the blend below both work on the
      // texture's alpha.
      device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
      device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
      device->SetRenderState(D3DRS_ALPHAREF, static_cast<DWORD>(model->alphaRef));
    }
    for (const ModelMesh& mesh : model->meshes) {
      // Each mesh belongs to exactly one pass. Opaque meshes come first, so blended ones mix with
      // what is already behind them.
      if (mesh.alpha != (pass == 1)) continue;
      if (model->cullEnabled) {
        Vec3 corners[8];
        WorldBox(mesh, model->world, corners);
        // Culling comes before the material change, so a skipped mesh costs no state calls and
        // lastMaterial still names what is bound.
        if (!BoxInFrustum(corners, frustum)) continue;
      }
      if (model->useMaterials && mesh.material != lastMaterial) {
        if (mesh.material == -1) {
          device->SetTexture(0, nullptr);
        } else {
          const ModelMaterial& m = model->materials[mesh.material];
          BindTexture(0, m.texture);
          // The two flags are tested in opposite senses: with both 0, u mirrors and v wraps.
          device->SetTextureStageState(0, D3DTSS_ADDRESSU, m.uMirror == 0 ? D3DTADDRESS_MIRROR : D3DTADDRESS_WRAP);
          device->SetTextureStageState(0, D3DTSS_ADDRESSV, m.vMirror == 1 ? D3DTADDRESS_MIRROR : D3DTADDRESS_WRAP);
        }
        lastMaterial = mesh.material;
      }
      if (mesh.drawable) {
        const UINT unique = static_cast<UINT>(mesh.uniqueVertices.size());
        BindIndexBuffer(mesh.indexBuffer);
        BindVertexBuffer(0, mesh.vertexBuffer);
        // The index buffer holds three entries per face, so the primitive count is the face count,
        // and indices run from 0 to unique - 1.
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, unique, 0, static_cast<UINT>(mesh.positionFaces.size()));
      }
    }
    if (pass == 1) {
      // These are fixed values, not the ones in force before the call, so later drawing starts
      // from this state after a model with alpha.
      device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
      device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
      device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    }
  }
  // Undoes any mirroring set by the last material, which would otherwise carry over to whatever is
  // drawn next on stage 0.
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  device->SetTransform(D3DTS_WORLD, &keptWorld);
  device->SetMaterial(&keptMaterial);
}
