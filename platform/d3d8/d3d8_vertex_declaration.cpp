/*
 * Turns a vertex declaration's token stream into lists of inputs, tessellated registers and
 * constants. A single pass keeps the current stream and a running byte offset: a stream token
 * restarts the offset, and data tokens record an input or skip bytes and move it on. Tokens that
 * carry a payload are checked against the token limit before the payload is read or passed over. A
 * malformed token ends the pass through Fail, leaving in the output whatever was read before it,
 * so callers must heed the result.
 */
#include "d3d8_vertex_declaration.h"

#include <cstring>

namespace d3d8 {
namespace {

constexpr DWORD kInputRegisters = 16, kConstantRegisters = 96;

// Returns false so that a caller can set the reason and leave in one statement; error must not be
// null.
bool Fail(std::string* error, std::string message) {
  *error = std::move(message);
  return false;
}

}  // namespace

UINT VertexElementSize(uint8_t type) {
  switch (type) {
    case D3DVSDT_FLOAT1: return 4;
    case D3DVSDT_FLOAT2: return 8;
    case D3DVSDT_FLOAT3: return 12;
    case D3DVSDT_FLOAT4: return 16;
    case D3DVSDT_D3DCOLOR: return 4;
    case D3DVSDT_UBYTE4: return 4;
    case D3DVSDT_SHORT2: return 4;
    case D3DVSDT_SHORT4: return 8;
  }
  return 0;
}

bool ReadVertexDeclaration(const DWORD* tokens, size_t maxTokens, VertexDeclaration* out, std::string* error) {
  *out = {};
  if (!tokens) return Fail(error, "no declaration");
  uint8_t stream = 0;
  UINT offset = 0;
  for (size_t i = 0; i < maxTokens; ++i) {
    const DWORD token = tokens[i];
    if (token == D3DVSD_END()) {
      out->tokenCount = i + 1;
      return true;
    }
    switch ((token & D3DVSD_TOKENTYPEMASK) >> D3DVSD_TOKENTYPESHIFT) {
      case D3DVSD_TOKEN_NOP: break;
      case D3DVSD_TOKEN_STREAM:
        if (token & D3DVSD_STREAMTESSMASK) out->tessellatorStream = true;
        stream = static_cast<uint8_t>(token & D3DVSD_STREAMNUMBERMASK);
        offset = 0;
        break;
      case D3DVSD_TOKEN_STREAMDATA:
        if (token & D3DVSD_DATALOADTYPEMASK) {
          // Skips are counted in DWORDs, so a count of 3 moves the offset by 12 bytes.
          offset += 4 * ((token & D3DVSD_SKIPCOUNTMASK) >> D3DVSD_SKIPCOUNTSHIFT);
        } else {
          const DWORD reg = token & D3DVSD_VERTEXREGMASK;
          const auto type = static_cast<uint8_t>((token & D3DVSD_DATATYPEMASK) >> D3DVSD_DATATYPESHIFT);
          if (reg >= kInputRegisters) return Fail(error, "declaration loads input register " + std::to_string(reg));
          if (VertexElementSize(type) == 0) return Fail(error, "declaration has an unknown data type");
          out->inputs.push_back({stream, static_cast<uint8_t>(reg), type, offset});
          // A FLOAT3 at offset 0 puts the next element at 12, and a D3DCOLOR there puts the
          // following one at 16.
          offset += VertexElementSize(type);
        }
        break;
      case D3DVSD_TOKEN_TESSELLATOR: {
        const DWORD reg = token & D3DVSD_VERTEXREGMASK;
        if (reg >= kInputRegisters) return Fail(error, "declaration loads input register " + std::to_string(reg));
        out->tessellated.push_back(static_cast<uint8_t>(reg));
        break;
      }
      case D3DVSD_TOKEN_CONSTMEM: {
        const DWORD count = (token & D3DVSD_CONSTCOUNTMASK) >> D3DVSD_CONSTCOUNTSHIFT;
        const DWORD address = token & D3DVSD_CONSTADDRESSMASK;
        // The end is exclusive: address 94 with count 2 reaches exactly 96 and passes.
        if (address + count > kConstantRegisters) return Fail(error, "declaration constants run past c95");
        // Since i is below maxTokens, the subtraction cannot wrap.
        if (maxTokens - i - 1 < size_t(count) * 4) return Fail(error, "declaration ends inside its constants");
        for (DWORD c = 0; c < count; ++c) {
          DeclaredConstant constant{address + c, {}};
          memcpy(constant.value.data(), &tokens[i + 1 + 4 * c], sizeof constant.value);
          out->constants.push_back(constant);
        }
        // Steps over the payload only; the loop's own increment passes the token itself.
        i += size_t(count) * 4;
        break;
      }
      case D3DVSD_TOKEN_EXT: {
        const DWORD count = (token & D3DVSD_EXTCOUNTMASK) >> D3DVSD_EXTCOUNTSHIFT;
        if (maxTokens - i - 1 < count) return Fail(error, "declaration ends inside an extension");
        i += count;
        break;
      }
      default: return Fail(error, "unknown declaration token");
    }
  }
  return Fail(error, "declaration has no end token");
}

}  // namespace d3d8
