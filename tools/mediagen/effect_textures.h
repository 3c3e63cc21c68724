// Pictures of the effects and the models: grass blades, waterfall smoke, the three water
// surfaces, the sun's corona and flare rings, and the models' bark, leaves, needles, reeds,
// rock, stump, fish and butterfly pictures. Selected by file name.
#pragma once
#include <string>

#include "image.h"

// False for a name the generator does not know. alpha tells whether the file keeps alpha.
bool MakeEffectTexture(const std::string& name, Image& out, bool& alpha);
