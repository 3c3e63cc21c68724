// In-memory model as the EMD format stores it (materials, bones, meshes with per-corner
// position, normal and texture indices, skin influences) with builders for the shapes the
// recipes use, and the EMD and ESA encoders.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "vec3.h"

struct EmdMaterial {
  V3 ambient{0.6f, 0.6f, 0.6f}, diffuse{0.9f, 0.9f, 0.9f}, specular{0.1f, 0.1f, 0.1f};
  int32_t uWrap = 1, vWrap = 0;  // as stored: u flag 0 = mirror, v flag 1 = mirror
  std::string texture, secondTexture;
};

struct Influence {
  int32_t bone;
  float weight;
  V3 local;  // the position (or normal) in that bone's space
};

struct EmdMesh {
  std::string name;
  int32_t material = -1;
  std::vector<V3> positions, normals;
  std::vector<float> uvs;                    // u, v pairs
  std::vector<int32_t> facePos, faceNormal, faceUv;  // 3 per face
  std::vector<std::vector<Influence>> positionSkin, normalSkin;

  // Appends a vertex with its own position, normal and uv; returns its index (all three alike).
  int32_t Vertex(V3 p, V3 n, float u, float v);
  // Face with clockwise front as Direct3D culls: (b - a) x (c - a) points to the front.
  void Face(int32_t a, int32_t b, int32_t c);
  // Quad a-b-c-d in order around its edge, front towards (b - a) x (c - a).
  void Quad(int32_t a, int32_t b, int32_t c, int32_t d);
  size_t FaceCount() const { return facePos.size() / 3; }
};

struct EmdBone {
  std::string name;
  int32_t parent = -1;
};

struct EmdModel {
  std::vector<EmdMaterial> materials;
  std::vector<EmdBone> bones;
  std::vector<EmdMesh> meshes;
};

// One bone's key: time (ms), position and unit quaternion (x, y, z, w).
struct BoneKey {
  int32_t time;
  V3 position;
  float q[4];
};

struct EsaAnimation {
  int32_t duration = 0, spacing = 0;
  std::vector<std::vector<BoneKey>> bones;  // per bone of the model, in bone order
};

std::vector<uint8_t> EncodeEmd(const EmdModel& model);
std::vector<uint8_t> EncodeEsa(const EsaAnimation& anim);

// Shape builders (model space, y up).
// A tube along a polyline with a radius per point; u around, v along (vScale per unit length).
void AddTube(EmdMesh& m, const std::vector<V3>& path, const std::vector<float>& radius, int sides,
             float vScale, bool capEnd);
// A two-sided card: both faces carry the given normal, so lighting treats the card as part of
// a volume (leaf masses) rather than a flat sheet.
void AddCard(EmdMesh& m, V3 centre, V3 right, V3 up, V3 normal, float u0, float v0, float u1, float v1);
