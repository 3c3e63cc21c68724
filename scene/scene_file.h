// The scene's data files read from disk, for the loaders' path forms (the scene itself passes
// the bytes it extracted from its archive).
#pragma once

#include <windows.h>

#include <vector>

// Reads the whole file at path through the Win32 file functions; false when it cannot be
// opened or read, or holds more than a DWORD can count.
bool ReadSceneFile(const char* path, std::vector<BYTE>* bytes);
