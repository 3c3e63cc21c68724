// CRC-32 table and the update used for file and header checks. Eight derived tables let the
// update take eight bytes per step, which keeps the check well below the decoder's cost.
#include "crc32.h"

#include <string.h>

namespace {

struct Crc32Lookup {
  uint32_t entries[8][256];
  Crc32Lookup() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t r = n;
      for (int bit = 0; bit < 8; ++bit) {
        r = (r >> 1) ^ ((r & 1) ? 0xEDB88320u : 0u);
      }
      entries[0][n] = r;
    }
    // entries[k][n]: the CRC of byte n followed by k zero bytes.
    for (uint32_t k = 1; k < 8; ++k) {
      for (uint32_t n = 0; n < 256; ++n) {
        const uint32_t previous = entries[k - 1][n];
        entries[k][n] = (previous >> 8) ^ entries[0][previous & 0xFF];
      }
    }
  }
};

const Crc32Lookup& Lookup() {
  static const Crc32Lookup table;
  return table;
}

}  // namespace

const uint32_t* Crc32Table() { return Lookup().entries[0]; }

uint32_t UpdateCrc32(uint32_t running, const uint8_t* bytes, uint32_t count) {
  const auto& t = Lookup().entries;
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint32_t low;
    uint32_t high;
    memcpy(&low, bytes + i, 4);
    memcpy(&high, bytes + i + 4, 4);
    low ^= running;  // the words are little-endian, as on every machine we build for
    running = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
              t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
  }
  for (; i < count; ++i) {
    running = t[0][(running ^ bytes[i]) & 0xFF] ^ (running >> 8);
  }
  return running;
}

uint32_t ComputeCrc32(const uint8_t* bytes, uint32_t count) {
  return ~UpdateCrc32(0xFFFFFFFFu, bytes, count);
}
