// S3TC blocks as the stand-in hands them to GL. An opaque DXT5 image whose colour halves are in
// four-colour order goes to GL as DXT1: those halves are DXT1 blocks already and decode to the
// same texels, while the software renderer decodes half the bytes per sample and GL keeps half.
#pragma once

#include <cstddef>
#include <vector>

#include "d3d8types.h"

namespace d3d8 {

// Whether DXT1 reads these DXT5 blocks' colours unchanged: every texel has alpha 255, and no
// block has its first colour below its second (DXT5 reads such a block in four-colour order,
// DXT1 in three; swapping the end points would move the rounding of the thirds).
bool Dxt1ReadsLikeDxt5(const BYTE* blocks, size_t bytes);

// The colour halves of DXT5 blocks that Dxt1ReadsLikeDxt5 accepts, as DXT1 blocks.
std::vector<BYTE> Dxt5ColoursAsDxt1(const BYTE* blocks, size_t bytes);

}  // namespace d3d8
