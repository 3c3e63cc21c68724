// Maps a "MediaData" resource of the program's own module into a MemoryArchive.
#pragma once

#include "memory_archive.h"

// Fills archive from resource "MediaData" with the given id; a missing resource leaves it zeroed.
void LoadMediaResource(MemoryArchive* archive, int resourceId);
