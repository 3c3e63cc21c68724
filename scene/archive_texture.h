// Textures stored in the media archive: extract folder + name, create the texture under that
// name and folder, release the bytes. A file missing from the archive, or a load cancelled
// (load_cancel.h), gives index -1.
#pragma once

#include "media/texture_manager.h"

struct MemoryArchive;

TextureRef LoadArchiveTexture(MemoryArchive* archive, const char* folder, const char* name);
