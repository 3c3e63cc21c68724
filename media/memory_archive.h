// The in-memory view of one archive resource and its bounded read; LoadMediaResource maps a
// "MediaData" resource of the program's own module into such a view.
#pragma once

#include <stdint.h>

struct MemoryArchive {
  const uint8_t* data;  // first byte of the locked resource; owned by the module
  uint32_t size;
  uint32_t offset;      // read position, advanced by every read
};

// Fills archive from resource "MediaData" with the given id; a missing resource leaves it zeroed.
void LoadMediaResource(MemoryArchive* archive, int resourceId);

// Copies exactly count bytes from the read position and advances it, or copies nothing and
// returns 0 when count is 0 or fewer than count bytes remain.
uint32_t ReadArchiveBytes(MemoryArchive& archive, void* buffer, uint32_t count);
