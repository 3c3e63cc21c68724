// S3TC blocks as the stand-in hands them to GL. An opaque DXT5 image whose colour halves are in
// four-colour order goes to GL as DXT1: those halves are DXT1 blocks already and decode to the
// same texels, while the software renderer decodes half the bytes per sample and GL keeps half.
#pragma once

#include <cstddef>
#include <vector>

#include "d3d8types.h"

namespace d3d8 {

// The colour halves of DXT5 blocks as DXT1 blocks, into `out` (resized to fit), when DXT1 reads
// them unchanged: every texel has alpha 255, and no block has its first colour below its second
// (DXT5 reads such a block in four-colour order, DXT1 in three; swapping the end points would
// move the rounding of the thirds). False, with `out` unspecified, for blocks DXT1 cannot hold.
bool Dxt5ColoursAsDxt1(const BYTE* blocks, size_t bytes, std::vector<BYTE>* out);

}  // namespace d3d8
