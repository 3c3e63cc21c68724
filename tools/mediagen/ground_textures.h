// The fourteen tileable ground pictures of the terrain (grass, meadow, dirt, forest floor,
// rock, cliff, sand, pebbles, river bed, gravel, mud) and the black base, by file name.
#pragma once
#include <string>

#include "image.h"

// False for a name the generator does not know.
bool MakeGroundTexture(const std::string& name, int size, Image& out);
// Tileable cellular noise: distance to the nearest and second-nearest feature point (in cells).
void Cells(float x, float y, int period, uint32_t seed, float& f1, float& f2, uint32_t* cellId = nullptr);
