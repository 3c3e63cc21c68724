// Readers of the generated media for the content tests (formats the program's loaders in this
// build do not read yet are parsed here from their published layouts).
#include "media_tree.h"

#include <cstdio>

std::string MediaPath(const std::string& relative) { return std::string(BRENNMOOR_MEDIA_DIR) + "/" + relative; }

bool ReadMedia(const std::string& relative, std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(MediaPath(relative).c_str(), "rb");
  if (!f) return false;
  bytes.clear();
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return true;
}

bool ReadMap(std::vector<MapModel>& models, std::vector<MapObjectRecord>& objects) {
  std::vector<uint8_t> bytes;
  if (!ReadMedia("media453/Data/Map.emp", bytes)) return false;
  Reader r{bytes};
  const int32_t m = r.I32();
  for (int32_t i = 0; i < m && r.ok; ++i) {
    MapModel mm;
    mm.emd = r.Str();
    mm.esa = r.Str();
    mm.alphaRef = r.I32();
    models.push_back(mm);
  }
  const int32_t o = r.I32();
  for (int32_t i = 0; i < o && r.ok; ++i) {
    MapObjectRecord rec;
    r.Take(&rec, sizeof rec);
    objects.push_back(rec);
  }
  return r.ok && r.at == bytes.size();
}

bool ReadEmd(const std::vector<uint8_t>& bytes, EmdShape& shape) {
  Reader r{bytes};
  char magic[4];
  r.Take(magic, 4);
  if (std::memcmp(magic, "emd", 4) != 0 || r.U16() != 512) return false;
  const int materials = r.U16();
  r.U16();
  for (int i = 0; i < materials && r.ok; ++i) {
    float skip[10];
    int32_t flags[2];
    r.Take(skip, sizeof skip);
    r.Take(flags, sizeof flags);
    shape.textures.push_back(r.Str());
    r.Str();
  }
  shape.bones = r.I32();
  for (int i = 0; i < shape.bones && r.ok; ++i) {
    r.Str();
    r.I32();
  }
  const int meshes = r.U16();
  r.U16();
  for (int k = 0; k < meshes && r.ok; ++k) {
    r.Str();
    r.I32();
    const int p = r.U16();
    r.U16();
    std::vector<float> pos(static_cast<size_t>(p) * 3);
    r.Take(pos.data(), pos.size() * 4);
    const int n = r.U16();
    r.U16();
    std::vector<float> nor(static_cast<size_t>(n) * 3);
    r.Take(nor.data(), nor.size() * 4);
    const int f = r.U16();
    r.U16();
    std::vector<int32_t> faces(static_cast<size_t>(f) * 3), normalIdx(static_cast<size_t>(f) * 3);
    r.Take(faces.data(), faces.size() * 4);
    r.Take(normalIdx.data(), normalIdx.size() * 4);
    const int sets = r.I32();
    for (int s = 0; s < sets && r.ok; ++s) {
      const int c = r.I32();
      std::vector<float> uv(static_cast<size_t>(c) * 2);
      r.Take(uv.data(), uv.size() * 4);
      std::vector<int32_t> idx(static_cast<size_t>(f) * 3);
      r.Take(idx.data(), idx.size() * 4);
      for (int32_t i : idx) if (i < 0 || i >= c) return false;
    }
    for (int list = 0; list < 2 && r.ok; ++list) {
      const int lists = r.U16();
      r.U16();
      for (int l = 0; l < lists && r.ok; ++l) {
        const int e = r.I32();
        for (int j = 0; j < e && r.ok; ++j) {
          const int32_t bone = r.I32();
          float rest[4];
          r.Take(rest, sizeof rest);
          if (bone < 0 || bone >= shape.bones) return false;
        }
      }
    }
    std::vector<float> cornerNormals;
    for (size_t i = 0; i < faces.size(); ++i) {
      if (faces[i] < 0 || faces[i] >= p || normalIdx[i] < 0 || normalIdx[i] >= n) return false;
      for (int a = 0; a < 3; ++a) cornerNormals.push_back(nor[static_cast<size_t>(normalIdx[i]) * 3 + a]);
    }
    shape.positions.push_back(pos);
    shape.faces.push_back(faces);
    shape.normals.push_back(cornerNormals);
  }
  return r.ok && r.at == bytes.size();
}
