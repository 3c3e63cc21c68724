// Little-endian byte buffer for the scene's packed binary formats, and the one file writer
// every generator uses (creates the folders on the way, reports failure instead of throwing).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ByteWriter {
  std::vector<uint8_t> bytes;

  void U8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) { U8(v); U8(v >> 8); }
  void U32(uint32_t v) { U16(v); U16(v >> 16); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v);
  void Str(const std::string& s);  // zero-terminated
  void Raw(const void* data, size_t size);
};

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);
