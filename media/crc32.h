// CRC-32 of the archive format (the zlib polynomial 0xEDB88320, start 0xFFFFFFFF, result
// inverted). The table is built on demand; the archive reader and the cipher share it.
#pragma once

#include <stdint.h>

// The 256-entry lookup table, built on first use.
const uint32_t* Crc32Table();

// Continues a running CRC (start with 0xFFFFFFFF, invert at the end) over count bytes.
uint32_t UpdateCrc32(uint32_t running, const uint8_t* bytes, uint32_t count);

// The finished CRC-32 of count bytes.
uint32_t ComputeCrc32(const uint8_t* bytes, uint32_t count);
