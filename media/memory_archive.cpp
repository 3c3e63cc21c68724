// Maps a "MediaData" resource of the program's module, and reads from it within its bounds.
#include "memory_archive.h"

#include <string.h>

#include <windows.h>

void LoadMediaResource(MemoryArchive* archive, int resourceId) {
  archive->data = nullptr;
  archive->size = 0;
  archive->offset = 0;
  HMODULE module = GetModuleHandleA(NULL);
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(resourceId), "MediaData");
  if (resource == NULL) {
    return;
  }
  HGLOBAL loaded = LoadResource(module, resource);
  if (loaded == NULL) {
    return;
  }
  archive->size = SizeofResource(module, resource);
  archive->data = static_cast<const uint8_t*>(LockResource(loaded));
  if (archive->data == nullptr) {
    archive->size = 0;
  }
}

uint32_t ReadArchiveBytes(MemoryArchive& archive, void* buffer, uint32_t count) {
  if (count == 0 || archive.data == nullptr || archive.offset > archive.size ||
      count > archive.size - archive.offset) {
    return 0;
  }
  memcpy(buffer, archive.data + archive.offset, count);
  archive.offset += count;
  return count;
}
