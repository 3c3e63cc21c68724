// Bounded reads from an archive held in memory.
#include "memory_archive.h"

#include <string.h>

uint32_t ReadArchiveBytes(MemoryArchive& archive, void* buffer, uint32_t count) {
  if (count == 0 || archive.data == nullptr || archive.offset > archive.size ||
      count > archive.size - archive.offset) {
    return 0;
  }
  memcpy(buffer, archive.data + archive.offset, count);
  archive.offset += count;
  return count;
}
