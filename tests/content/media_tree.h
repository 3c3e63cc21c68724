// Access to the generated media for the content tests: entries of the packed archives through
// the program's reader, the loose pictures, and little-endian reads that stop at the end.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

std::string MediaPath(const std::string& relative);  // under the generated folder
// "media453/Data/Land.eld" is extracted from 453.rar (and "media452/..." from 452.rar) with the
// program's archive reader; other paths are read from the generated folder.
bool ReadMedia(const std::string& relative, std::vector<uint8_t>& bytes);
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes);

// A decoded picture: JPEG as RGB, TGA as BGR(A) in its own channel order, BMP header only.
struct Picture {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;  // rows top-down
  uint8_t At(int x, int y, int c) const { return pixels[(static_cast<size_t>(y) * width + x) * channels + c]; }
};
bool DecodeJpeg(const std::vector<uint8_t>& bytes, Picture& out);
bool DecodeTga(const std::vector<uint8_t>& bytes, Picture& out);
// By the name's ending, through ReadMedia.
bool LoadPicture(const std::string& relative, Picture& p);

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


// One strip of "Data/Road.erd": texture name and its points (x, y, z, half width).
struct RiverRecord {
  std::string texture;
  float textureLength = 0;
  int32_t closed = 0;
  std::vector<std::array<float, 4>> points;
};
bool ReadRoad(const std::vector<uint8_t>& bytes, std::vector<RiverRecord>& strips);
