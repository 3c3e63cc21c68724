// Models in the program's EMD format: parsing, the merged-vertex index and vertex buffers, the
// centring, scaling, rotation and placement transform, and drawing in an opaque and an
// alpha-tested pass with per-mesh frustum culling. Skinning data is posed by model_animation.
#pragma once

#include <d3d8.h>
#include <stdint.h>
#include <windows.h>

#include <vector>

#include "media/texture_manager.h"
#include "scene/scene_math.h"

struct MemoryArchive;

// ---- Types ------------------------------------------------------------------------------

// Merged vertices are addressed by 16-bit indices, so a mesh holds at most this many.
constexpr int kMaxUniqueVertices = 65535;

struct SkinInfluence {
  int32_t bone;
  float weight;
  Vec3 v;  // the position (or normal) in that bone's space
};

struct ModelMaterial {
  TextureRef texture;        // path holds the file name until the texture is loaded
  TextureRef secondTexture;  // kept, never loaded
  int32_t uMirror;           // 0 = mirror, anything else = wrap
  int32_t vMirror;           // 1 = mirror, anything else = wrap
  D3DMATERIAL8 material;
};

struct PositionKey {
  int32_t time;
  Vec3 position;
};

struct RotationKey {
  int32_t time;
  Vec4 rotation;  // unit quaternion x, y, z, w
};

struct ModelBone {
  char name[64];
  int32_t parent;
  std::vector<PositionKey> positionKeys;
  std::vector<RotationKey> rotationKeys;
  Matrix4 rotation;  // current rotation
  Matrix4 pose;      // rotation, then translation
};

struct Triple {
  int32_t i[3];
};

struct TextureSet {
  std::vector<float> coordinates;  // u, v pairs
  std::vector<Triple> corners;     // coordinate index of each face corner
};

struct UniqueVertex {
  float x, y, z, nx, ny, nz;
  DWORD colour;
  float u0, v0, u1, v1;
  uint16_t positionIndex;
  uint16_t normalIndex;
};

struct ModelMesh {
  char name[52];
  int32_t material;  // -1 = none
  bool alpha;        // drawn in the alpha-tested pass (TGA or DDS texture)
  std::vector<Vec3> positions, skinnedPositions;
  std::vector<Vec3> normals, skinnedNormals;
  std::vector<Triple> positionFaces, normalFaces;
  std::vector<TextureSet> textureSets;
  std::vector<std::vector<SkinInfluence>> positionInfluences, normalInfluences;
  std::vector<UniqueVertex> uniqueVertices;
  int32_t indexBuffer = -1;
  int32_t vertexBuffer = -1;
  bool drawable = false;  // both buffers were created and filled
  Vec3 boundsMax, boundsMin, centre;
  float radius;
};

struct Model {
  std::vector<ModelMaterial> materials;
  std::vector<ModelBone> bones;
  std::vector<ModelMesh> meshes;
  bool hasAlpha = false;
  Vec3 boundsMax = {}, boundsMin = {};
  Vec3 scale = {1, 1, 1};
  Vec3 halfExtents = {};  // scaled half extents of the model's box
  Matrix4 centring = MatrixIdentity();
  float angles[3] = {};
  int rotationOrder = 0;
  Matrix4 rotation = MatrixIdentity();
  Vec3 position = {};
  Matrix4 world = MatrixIdentity();
  bool dirty = true;
  bool cullEnabled = true;
  bool useMaterials = true;
  int32_t alphaRef = 0;

  // Animation (model_animation): loop length and key spacing in ms, the current pose time.
  int32_t duration = 0;
  int32_t keySpacing = 0;
  bool animationLoaded = false;
  float animationTime = 0;
};

// ---- Functions ------------------------------------------------------------------------------

// Parses an EMD file and builds its buffers. The caller keeps the bytes. E_FAIL, with the model
// left empty, for a wrong magic or version, a file that ends early, a negative count, or an index
// outside its array; a mesh whose merged vertices would exceed 65535 is kept but never drawn.
HRESULT LoadModel(Model* model, const BYTE* bytes, DWORD size);
// The same for the file at path on disk; when it cannot be read, "Couldn't open the model file."
// goes to standard output and the result is E_FAIL.
HRESULT LoadModel(Model* model, const char* path);
void LoadModelTextures(Model* model, MemoryArchive* archive);

void SetModelScale(Model* model, float sx, float sy, float sz);
// Uniform scale that makes the model's box h high; a flat box keeps the current scale.
void FitModelHeight(Model* model, float h);
void SetModelPosition(Model* model, float x, float y, float z);
// Degrees; the product order follows rotationOrder (0..5), any other order keeps the rotation.
void SetModelAngles(Model* model, float a, float b, float c);
void SetModelRotation(Model* model, const Matrix4& rotation);
// W = N * R with p added to the translation row.
void RebuildWorld(Model* model);

void DrawModel(Model* model, IDirect3DDevice8* device, const Frustum& frustum);
