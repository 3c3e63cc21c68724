// Builds little-endian data files in memory for the parser tests.
#pragma once

#include <stdint.h>
#include <string.h>

#include <initializer_list>
#include <vector>

// Appends the raw bytes of each value to one growing vector, without padding, and returns the
// writer so that calls chain. A test hands data() and size() to a parser once all is written,
// since a later append may move the bytes.
struct ByteWriter {
  std::vector<uint8_t> bytes;

  template <typename T>
  ByteWriter& Put(T value) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
    return *this;
  }
  ByteWriter& I32(int32_t v) { return Put(v); }
  ByteWriter& U16(uint16_t v) { return Put(v); }
  ByteWriter& F(float v) { return Put(v); }
  ByteWriter& Floats(std::initializer_list<float> values) {
    for (float v : values) Put(v);
    return *this;
  }
  ByteWriter& Ints(std::initializer_list<int32_t> values) {
    for (int32_t v : values) Put(v);
    return *this;
  }
  ByteWriter& Str(const char* s) {
    // The + 1 copies the terminating zero as well.
    bytes.insert(bytes.end(), s, s + strlen(s) + 1);
    return *this;
  }
  const uint8_t* data() const { return bytes.data(); }
  uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
};
