// The six sky-box faces, painted from one function of the view direction (sky gradient, sun
// glow, clouds, a ring of distant hills and forest), so that neighbouring faces agree at every
// edge. The face geometry is the program's fixed box; the pixel-to-direction map follows it.
#pragma once
#include "image.h"
#include "vec3.h"

// Direction of the sun in the sky (azimuth 45, elevation 29 degrees).
extern const V3 kSunDirection;

Rgba SkyColour(V3 direction);
void MakeSkyFace(int face, int size, Image& out);
