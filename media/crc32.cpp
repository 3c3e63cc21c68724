// CRC-32 table and the byte-wise update used for file and header checks.
#include "crc32.h"

namespace {

struct Crc32Lookup {
  uint32_t entries[256];
  Crc32Lookup() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t r = n;
      for (int bit = 0; bit < 8; ++bit) {
        r = (r >> 1) ^ ((r & 1) ? 0xEDB88320u : 0u);
      }
      entries[n] = r;
    }
  }
};

}  // namespace

const uint32_t* Crc32Table() {
  static const Crc32Lookup table;
  return table.entries;
}

uint32_t UpdateCrc32(uint32_t running, const uint8_t* bytes, uint32_t count) {
  const uint32_t* table = Crc32Table();
  for (uint32_t i = 0; i < count; ++i) {
    running = table[(running ^ bytes[i]) & 0xFF] ^ (running >> 8);
  }
  return running;
}

uint32_t ComputeCrc32(const uint8_t* bytes, uint32_t count) {
  return ~UpdateCrc32(0xFFFFFFFFu, bytes, count);
}
