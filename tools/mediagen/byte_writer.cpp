// Little-endian writer and whole-file helpers for the media generator.
#include "byte_writer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

void ByteWriter::F32(float v) {
  uint32_t u;
  // Copies the bit pattern; a cast of the pointer would break the aliasing rules.
  std::memcpy(&u, &v, 4);
  U32(u);
}

void ByteWriter::Str(const std::string& s) {
  Raw(s.data(), s.size());
  U8(0);
}

void ByteWriter::Raw(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), p, p + size);
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // An error here is not reported on its own, because the fopen below then fails.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write, and because buffered
  // data may fail only then.
  return std::fclose(f) == 0 && ok;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bytes.clear();
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  // The loop ends alike on end of file and on error; only ferror tells them apart.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}
