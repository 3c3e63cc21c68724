// Reads of the generated media for the content tests.
#include "media_tree.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "media/archive_reader.h"
#include "media/memory_archive.h"

std::string MediaPath(const std::string& relative) { return std::string(BRENNMOOR_MEDIA_DIR) + "/" + relative; }

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes.clear();
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return true;
}

bool ReadMedia(const std::string& relative, std::vector<uint8_t>& bytes) {
  static std::map<std::string, std::vector<uint8_t>> archives;
  for (const char* id : {"452", "453"}) {
    const std::string prefix = std::string("media") + id + "/";
    if (relative.compare(0, prefix.size(), prefix) != 0) continue;
    std::vector<uint8_t>& packed = archives[id];
    if (packed.empty() && !ReadFile(MediaPath(std::string(id) + ".rar"), packed)) return false;
    MemoryArchive archive{packed.data(), static_cast<uint32_t>(packed.size()), 0};
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!ExtractArchiveFile(&data, &size, relative.c_str() + prefix.size(), &archive, nullptr)) return false;
    bytes.assign(data, data + size);
    std::free(data);
    return true;
  }
  return ReadFile(MediaPath(relative), bytes);
}

bool ReadRoad(const std::vector<uint8_t>& bytes, std::vector<RiverRecord>& strips) {
  Reader r{bytes};
  const int32_t n = r.I32();
  for (int32_t k = 0; k < n && r.ok; ++k) {
    RiverRecord strip;
    const int points = r.U16();
    r.U16();
    strip.texture = r.Str();
    strip.textureLength = r.F32();
    strip.closed = r.I32();
    for (int i = 0; i < points && r.ok; ++i) strip.points.push_back({r.F32(), r.F32(), r.F32(), r.F32()});
    strips.push_back(strip);
  }
  return r.ok && r.at == bytes.size();
}
