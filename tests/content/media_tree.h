// Access to the generated media for the content tests: files of the unpacked archive trees and
// the loose pictures, and little-endian reads that fail instead of running past the end.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

std::string MediaPath(const std::string& relative);  // under the generated folder
bool ReadMedia(const std::string& relative, std::vector<uint8_t>& bytes);

struct Reader {
  const std::vector<uint8_t>& bytes;
  size_t at = 0;
  bool ok = true;

  bool Take(void* out, size_t n) {
    if (!ok || at + n > bytes.size()) {
      ok = false;
      std::memset(out, 0, n);
      return false;
    }
    std::memcpy(out, bytes.data() + at, n);
    at += n;
    return true;
  }
  int32_t I32() { int32_t v; Take(&v, 4); return v; }
  uint16_t U16() { uint16_t v; Take(&v, 2); return v; }
  uint8_t U8() { uint8_t v; Take(&v, 1); return v; }
  float F32() { float v; Take(&v, 4); return v; }
  std::string Str() {
    std::string s;
    while (ok && at < bytes.size() && bytes[at] != 0) s += static_cast<char>(bytes[at++]);
    if (at >= bytes.size()) ok = false; else ++at;
    return s;
  }
};

// The scene map's records as the file stores them.
struct MapModel {
  std::string emd, esa;
  int32_t alphaRef;
};
struct MapObjectRecord {
  float x, y, z, size;
  float orientation[16];
  float fogStart, fogEnd, viewDistance, clock;
  int32_t reserved1, mode;
  float speed, offset[3];
  int32_t track, segment, filmable, reserved2, model;
};
bool ReadMap(std::vector<MapModel>& models, std::vector<MapObjectRecord>& objects);

// Positions of every mesh of an EMD file, and the faces (position indices) of each mesh.
struct EmdShape {
  int bones = 0;
  std::vector<std::vector<float>> positions;  // x, y, z triples per mesh
  std::vector<std::vector<int32_t>> faces;    // 3 per face per mesh
  std::vector<std::vector<float>> normals;    // per face corner: x, y, z of its normal
  std::vector<std::string> textures;
};
bool ReadEmd(const std::vector<uint8_t>& bytes, EmdShape& shape);
