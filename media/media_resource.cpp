// Maps a "MediaData" resource of the program's own module into a MemoryArchive.
#include "media_resource.h"

#include <windows.h>

// Finds, loads and locks the resource, then points the archive at the module's own mapped bytes,
// so nothing is copied or needs freeing.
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
  // Keeps null data from being paired with a nonzero size.
  if (archive->data == nullptr) {
    archive->size = 0;
  }
}
