// Writes small EMD model files for the model, animation and scene-map tests.
#pragma once

#include <string>
#include <vector>

#include "scene/tests/byte_writer.h"

// Describes an EMD model in plain structs and serialises it front to back: magic, version,
// materials, bones, then meshes. A test fills an EmdFile, often starting from TwoFaceMesh, and
// Write takes the counts from the vector sizes and returns the bytes. Indices are not checked
// against their arrays, so a test can also write a file the loader has to refuse.
struct EmdMaterial {
  std::string texture = "bark.jpg";
  int32_t uFlag = 1, vFlag = 0;
};

struct EmdInfluence {
  int32_t bone;
  float weight, x, y, z;
};

struct EmdMesh {
  int32_t material = 0;
  std::vector<std::vector<float>> positions, normals;  // 3 floats each
  std::vector<std::vector<int32_t>> positionFaces, normalFaces;  // 3 indices each
  std::vector<std::vector<float>> uvs;                 // one set: u, v pairs
  std::vector<std::vector<int32_t>> uvFaces;           // 3 indices each, empty = no set
  // The outer vector has one list per position or normal. {{a}, {}, {}, {}} is written as 4, then
  // 1 and the influence, then three zero counts.
  std::vector<std::vector<EmdInfluence>> positionInfluences, normalInfluences;
};

struct EmdFile {
  int16_t version = 512;
  std::vector<EmdMaterial> materials = {EmdMaterial{}};
  std::vector<std::string> bones;
  std::vector<EmdMesh> meshes;

  ByteWriter Write() const {
    ByteWriter w;
    w.bytes = {'e', 'm', 'd', 0};
    w.Put(version).I32(static_cast<int32_t>(materials.size()));
    for (const EmdMaterial& m : materials) {
      w.Floats({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 7}).I32(m.uFlag).I32(m.vFlag);
      w.Str(m.texture.c_str()).Str("");
    }
    w.I32(static_cast<int32_t>(bones.size()));
    for (const std::string& b : bones) w.Str(b.c_str()).I32(-1);
    w.I32(static_cast<int32_t>(meshes.size()));
    for (const EmdMesh& m : meshes) {
      w.Str("mesh").I32(m.material);
      PutVectors(&w, m.positions);
      PutVectors(&w, m.normals);
      w.I32(static_cast<int32_t>(m.positionFaces.size()));
      for (const auto& f : m.positionFaces) w.Ints({f[0], f[1], f[2]});
      // The count written above covers both face lists, so normalFaces needs as many entries as
      // positionFaces or all later fields shift.
      for (const auto& f : m.normalFaces) w.Ints({f[0], f[1], f[2]});
      // uvFaces alone decides whether a set is written; uvs without faces are left out. The uv
      // faces carry no count either.
      w.I32(m.uvFaces.empty() ? 0 : 1);
      if (!m.uvFaces.empty()) {
        w.I32(static_cast<int32_t>(m.uvs.size()));
        for (const auto& uv : m.uvs) w.Floats({uv[0], uv[1]});
        for (const auto& f : m.uvFaces) w.Ints({f[0], f[1], f[2]});
      }
      PutInfluences(&w, m.positionInfluences);
      PutInfluences(&w, m.normalInfluences);
    }
    return w;
  }

  static void PutVectors(ByteWriter* w, const std::vector<std::vector<float>>& v) {
    w->I32(static_cast<int32_t>(v.size()));
    for (const auto& p : v) w->Floats({p[0], p[1], p[2]});
  }
  static void PutInfluences(ByteWriter* w, const std::vector<std::vector<EmdInfluence>>& lists) {
    w->I32(static_cast<int32_t>(lists.size()));
    for (const auto& list : lists) {
      w->I32(static_cast<int32_t>(list.size()));
      for (const EmdInfluence& s : list) w->I32(s.bone).Floats({s.weight, s.x, s.y, s.z});
    }
  }
};

// A box-shaped mesh of two faces spanning (0, 0, 0) .. (2, 4, 6), sharing two corners.
inline EmdMesh TwoFaceMesh() {
  EmdMesh m;
  m.positions = {{0, 0, 0}, {2, 0, 0}, {2, 4, 6}, {0, 4, 6}};
  m.normals = {{0, 1, 0}};
  m.positionFaces = {{0, 1, 2}, {0, 2, 3}};
  m.normalFaces = {{0, 0, 0}, {0, 0, 0}};
  // The faces below use only the first four pairs; the fifth is there for a test to give a corner
  // different coordinates.
  m.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}};
  m.uvFaces = {{0, 1, 2}, {0, 2, 3}};
  return m;
}
