// EMD/ESA encoders and the mesh builders.
#include "emd_model.h"

#include <cmath>

#include "byte_writer.h"

// Builds triangle meshes in memory and turns finished models and animations into bytes. The shape
// builders append corners through Vertex and pass the returned indices to Face or Quad, so one
// mesh can collect several shapes. The encoders then walk the structures in a fixed order and
// write each count before its data. The builders leave the skin lists alone, so a caller that
// wants skinning fills them before encoding.
int32_t EmdMesh::Vertex(V3 p, V3 n, float u, float v) {
  positions.push_back(p);
  normals.push_back(n);
  uvs.push_back(u);
  uvs.push_back(v);
  return static_cast<int32_t>(positions.size()) - 1;
}

// One index serves all three lists because Vertex appends position, normal and uv together. It
// holds only while those arrays grow in step.
void EmdMesh::Face(int32_t a, int32_t b, int32_t c) {
  for (int32_t i : {a, b, c}) {
    facePos.push_back(i);
    faceNormal.push_back(i);
    faceUv.push_back(i);
  }
}

// Splits along the a-c diagonal, and both halves keep the winding: 0, 1, 2, 3 becomes 0, 1, 2 and
// 0, 2, 3.
void EmdMesh::Quad(int32_t a, int32_t b, int32_t c, int32_t d) {
  Face(a, b, c);
  Face(a, c, d);
}

// Needs a radius for every path point, at least one side, and neighbouring points that differ,
// since the step between them is normalised.
void AddTube(EmdMesh& m, const std::vector<V3>& path, const std::vector<float>& radius, int sides,
             float vScale, bool capEnd) {
  if (path.size() < 2) return;
  const int32_t base = static_cast<int32_t>(m.positions.size());
  float along = 0;
  V3 ref{0, 0, 1};
  for (size_t i = 0; i < path.size(); ++i) {
    const V3 dir = Normalised(i + 1 < path.size() ? path[i + 1] - path[i] : path[i] - path[i - 1]);
    // A direction within about 18 degrees of ref would make the cross product short and unstable,
    // so x takes over from z.
    if (std::fabs(Dot(dir, ref)) > 0.95f) ref = {1, 0, 0};
    const V3 side = Normalised(Cross(dir, ref));
    const V3 up = Cross(side, dir);
    if (i > 0) along += Length(path[i] - path[i - 1]);
    // Runs to k == sides inclusive: the last vertex repeats the first position but carries u = 1
    // instead of 0, so the texture closes without running backwards.
    for (int k = 0; k <= sides; ++k) {
      const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(sides);
      const V3 n = side * std::cos(a) + up * std::sin(a);
      m.Vertex(path[i] + n * radius[i], n, static_cast<float>(k) / static_cast<float>(sides), along * vScale);
    }
  }
  const int32_t ring = sides + 1;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    for (int k = 0; k < sides; ++k) {
      // With 8 sides a ring has 9 vertices; for base 0, i = 1, k = 2 this gives a = 11, b = 12, c
      // = 21, d = 20.
      const int32_t a = base + static_cast<int32_t>(i) * ring + k;
      const int32_t b = a + 1, c = a + ring + 1, d = a + ring;
      // Ring order runs counter-clockwise seen from the tube's start, so this order faces out.
      m.Quad(a, d, c, b);
    }
  }
  if (capEnd) {
    const V3 tip = path.back();
    const V3 dir = Normalised(path.back() - path[path.size() - 2]);
    // The cap gets its own vertices with the normal along the tube, because the ring's normals
    // point outwards and would round off the lighting.
    const int32_t centre = m.Vertex(tip, dir, 0.5f, along * vScale);
    const int32_t last = base + static_cast<int32_t>(path.size() - 1) * ring;
    for (int k = 0; k < sides; ++k) {
      // Copies, not references: the Vertex calls below may reallocate positions.
      const V3 p0 = m.positions[static_cast<size_t>(last + k)], p1 = m.positions[static_cast<size_t>(last + k + 1)];
      const int32_t a = m.Vertex(p0, dir, 0.5f + 0.5f * std::cos(6.2831853f * k / sides), 0.5f);
      const int32_t b = m.Vertex(p1, dir, 0.5f + 0.5f * std::cos(6.2831853f * (k + 1) / sides), 0.5f);
      // Face's front follows the cross product of its edges, so its sign against dir picks the
      // order that faces out of the end.
      if (Dot(Cross(m.positions[static_cast<size_t>(a)] - tip, m.positions[static_cast<size_t>(b)] - tip), dir) > 0) {
        m.Face(centre, a, b);
      } else {
        m.Face(centre, b, a);
      }
    }
  }
}

// right and up are half extents: a right of length 2 gives a card 4 wide. v0 lies on the edge
// towards up.
void AddCard(EmdMesh& m, V3 c, V3 right, V3 up, V3 normal, float u0, float v0, float u1, float v1) {
  const V3 p[4] = {c - right - up, c - right + up, c + right + up, c + right - up};
  const float uv[4][2] = {{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}};
  int32_t front[4], back[4];
  for (int i = 0; i < 4; ++i) {
    front[i] = m.Vertex(p[i], normal, uv[i][0], uv[i][1]);
    back[i] = m.Vertex(p[i], normal, uv[i][0], uv[i][1]);
  }
  // One face towards up x right, the other towards right x up.
  m.Quad(front[0], front[1], front[2], front[3]);
  m.Quad(back[0], back[3], back[2], back[1]);
}

namespace {

void PutV3(ByteWriter& w, V3 v) {
  w.F32(v.x);
  w.F32(v.y);
  w.F32(v.z);
}

// Writes one influence list per position or normal, in the mesh's own order. An empty outer list
// still writes its zero count, so the layout stays the same for a mesh without skin.
void PutSkin(ByteWriter& w, const std::vector<std::vector<Influence>>& lists) {
  w.U16(static_cast<uint32_t>(lists.size()));
  w.U16(0);
  for (const auto& list : lists) {
    w.I32(static_cast<int32_t>(list.size()));
    for (const Influence& in : list) {
      w.I32(in.bone);
      w.F32(in.weight);
      PutV3(w, in.local);
    }
  }
}

}  // namespace

std::vector<uint8_t> EncodeEmd(const EmdModel& model) {
  ByteWriter w;
  // Four bytes, so the literal's closing zero is written too.
  w.Raw("emd", 4);
  w.U16(512);
  w.U16(static_cast<uint32_t>(model.materials.size()));
  w.U16(0);
  for (const EmdMaterial& m : model.materials) {
    PutV3(w, m.ambient);
    PutV3(w, m.diffuse);
    PutV3(w, m.specular);
    w.F32(50.0f);
    w.I32(m.uWrap);
    w.I32(m.vWrap);
    w.Str(m.texture);
    w.Str(m.secondTexture);
  }
  w.I32(static_cast<int32_t>(model.bones.size()));
  for (const EmdBone& b : model.bones) {
    w.Str(b.name);
    w.I32(b.parent);
  }
  w.U16(static_cast<uint32_t>(model.meshes.size()));
  w.U16(0);
  for (const EmdMesh& m : model.meshes) {
    w.Str(m.name);
    w.I32(m.material);
    w.U16(static_cast<uint32_t>(m.positions.size()));
    w.U16(0);
    for (V3 p : m.positions) PutV3(w, p);
    w.U16(static_cast<uint32_t>(m.normals.size()));
    w.U16(0);
    for (V3 n : m.normals) PutV3(w, n);
    // The face count is written once, from facePos, and no index list has a length of its own; all
    // three must therefore hold the same number of entries.
    w.U16(static_cast<uint32_t>(m.FaceCount()));
    w.U16(0);
    for (int32_t i : m.facePos) w.I32(i);
    for (int32_t i : m.faceNormal) w.I32(i);
    w.I32(1);  // one texture-coordinate set
    w.I32(static_cast<int32_t>(m.uvs.size() / 2));
    for (float f : m.uvs) w.F32(f);
    for (int32_t i : m.faceUv) w.I32(i);
    PutSkin(w, m.positionSkin);
    PutSkin(w, m.normalSkin);
  }
  return w.bytes;
}

// No bone count is written, so anim.bones must match the model's bones in number and order. Each
// bone gets a position track and then a rotation track, both with the same key times.
std::vector<uint8_t> EncodeEsa(const EsaAnimation& anim) {
  ByteWriter w;
  w.I32(anim.duration);
  w.I32(anim.spacing);
  for (const auto& keys : anim.bones) {
    w.I32(static_cast<int32_t>(keys.size()));
    for (const BoneKey& k : keys) {
      w.I32(k.time);
      PutV3(w, k.position);
    }
    w.I32(static_cast<int32_t>(keys.size()));
    for (const BoneKey& k : keys) {
      w.I32(k.time);
      for (float f : k.q) w.F32(f);
    }
  }
  return w.bytes;
}
