// The one reader of Direct3D 8 vertex-shader declarations (D3DVSD_* token streams): which input
// registers each stream loads at which offset, which registers a tessellator produces, and the
// constants the declaration loads. The device's vertex layout, its constant loading and the
// shader translator all take their view of a declaration from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d3d8types.h"

namespace d3d8 {

struct DeclaredInput {
  uint8_t stream;
  uint8_t reg;     // v0..v15
  uint8_t type;    // D3DVSDT_*
  UINT offset;     // bytes from the start of the stream's vertex
};

struct DeclaredConstant {
  UINT reg;  // c0..c95
  std::array<float, 4> value;
};

struct VertexDeclaration {
  std::vector<DeclaredInput> inputs;
  std::vector<uint8_t> tessellated;  // registers written by tessellator tokens
  bool tessellatorStream = false;    // a D3DVSD_STREAM_TESS token
  std::vector<DeclaredConstant> constants;
  size_t tokenCount = 0;  // tokens up to and including D3DVSD_END()
};

// Bytes of one element of a D3DVSDT_* type; 0 for an unknown type.
UINT VertexElementSize(uint8_t type);

// Reads at most maxTokens DWORDs. False, with the reason in *error, for a malformed
// declaration: no end token, a register past v15, an unknown data type, constants past c95,
// a count that runs past the end, an unknown token.
bool ReadVertexDeclaration(const DWORD* tokens, size_t maxTokens, VertexDeclaration* out, std::string* error);

}  // namespace d3d8
