// The in-memory view of one archive and its bounded read.
#pragma once

#include <stdint.h>

struct MemoryArchive {
  const uint8_t* data;  // first byte; owned by whoever made the view
  uint32_t size;
  uint32_t offset;      // read position, advanced by every read
};

// Copies exactly count bytes from the read position and advances it, or copies nothing and
// returns 0 when count is 0 or fewer than count bytes remain.
uint32_t ReadArchiveBytes(MemoryArchive& archive, void* buffer, uint32_t count);
