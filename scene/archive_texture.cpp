// Textures stored in the media archive (see archive_texture.h).
#include "scene/archive_texture.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "media/archive_reader.h"
#include "scene/load_cancel.h"

// A null archive, a null or empty name, a cancelled load or a failed extraction all return the
// default-constructed ref.
TextureRef LoadArchiveTexture(MemoryArchive* archive, const char* folder, const char* name) {
  TextureRef ref;
  if (archive == nullptr || name == nullptr || name[0] == 0 || LoadCancelled()) return ref;
  char path[260];
  // No separator is added, so folder must end with its own: "a/" and "b" give "a/b".
  snprintf(path, sizeof path, "%s%s", folder, name);
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  if (!ExtractArchiveFile(&bytes, &size, path, archive, nullptr)) return ref;
  ref = LoadTexture(bytes, size, name, folder);
  // The extracted buffer is owned here, so LoadTexture must be finished with it on return.
  free(bytes);
  return ref;
}
