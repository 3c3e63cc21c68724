// vs.1.1 token-stream interpreter for the shader tests (see vs11_evaluator.h).
#include "scene/tests/vs11_evaluator.h"

#include <d3dx8.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Executes a vs.1.1 token stream on a Vs11Machine, one instruction at a time, and assembles the
// shader files that supply such streams. RunVs11 decodes the operand tokens into this struct,
// reads the sources through Register and Read, computes four components and stores them through
// Write under the destination's mask. It returns true only on reaching the end token, so a cut
// stream or an unsupported instruction counts as failure.
struct Param {
  DWORD type;
  DWORD number;
  bool relative;
  // Two bits per component, x lowest: 0xE4 is the plain order xyzw, 0x00 repeats x four times.
  DWORD swizzle;  // 8 bits
  bool negate;
  DWORD mask;     // 4 bits
};

// Swizzle and mask overlap in bits 16 to 19, since a token is either a source or a destination.
// Both are decoded here and the caller uses the one that applies.
Param Decode(DWORD token) {
  Param p;
  p.type = token & D3DSP_REGTYPE_MASK;
  p.number = token & 0x7FF;
  p.relative = (token & (1u << 13)) != 0;
  p.swizzle = (token >> 16) & 0xFF;
  p.negate = ((token >> 24) & 0xF) == 1;
  p.mask = (token >> 16) & 0xF;
  return p;
}

// The offset selects the following registers, which the matrix instructions need for their rows.
// Null means no such register: Read then yields zeros and Write does nothing.
float* Register(Vs11Machine* m, const Param& p, int offset) {
  int n = static_cast<int>(p.number) + offset;
  switch (p.type) {
    case D3DSPR_TEMP: return m->r[n];
    case D3DSPR_INPUT: return m->v[n];
    case D3DSPR_CONST:
      // Relative addressing adds a0.x rounded down, so -0.5 means one register lower.
      if (p.relative) n += static_cast<int>(floorf(m->a0[0]));
      return n >= 0 && n < 96 ? m->c[n] : nullptr;
    case D3DSPR_ADDR: return m->a0;
    case D3DSPR_RASTOUT: return n == 0 ? m->oPos : n == 1 ? m->oFog : m->oPts;
    case D3DSPR_ATTROUT: return m->oD[n];
    case D3DSPR_TEXCRDOUT: return m->oT[n];
    default: return nullptr;
  }
}

void Read(Vs11Machine* m, const Param& p, int offset, float out[4]) {
  const float* reg = Register(m, p, offset);
  for (int i = 0; i < 4; ++i) {
    float value = reg != nullptr ? reg[(p.swizzle >> (2 * i)) & 3] : 0;
    out[i] = p.negate ? -value : value;
  }
}

void Write(Vs11Machine* m, const Param& p, const float value[4], DWORD mask) {
  float* reg = Register(m, p, 0);
  for (int i = 0; i < 4 && reg != nullptr; ++i) {
    if (mask & (1u << i)) reg[i] = value[i];
  }
}

float Dot(const float a[4], const float b[4], int n) {
  float s = 0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

// Number of source operands, which also gives the instruction's length. NOP has no destination
// either and gets -1; -2 marks an opcode that makes RunVs11 give up.
int SourceCount(DWORD op) {
  switch (op) {
    case D3DSIO_NOP: return -1;
    case D3DSIO_MOV: case D3DSIO_RCP: case D3DSIO_RSQ: case D3DSIO_EXP: case D3DSIO_LOG: case D3DSIO_LIT:
    case D3DSIO_FRC: case D3DSIO_EXPP: case D3DSIO_LOGP: return 1;
    case D3DSIO_MAD: case D3DSIO_LRP: return 3;
    case D3DSIO_ADD: case D3DSIO_SUB: case D3DSIO_MUL: case D3DSIO_DP3: case D3DSIO_DP4: case D3DSIO_MIN:
    case D3DSIO_MAX: case D3DSIO_SLT: case D3DSIO_SGE: case D3DSIO_DST: case D3DSIO_M4x4: case D3DSIO_M4x3:
    case D3DSIO_M3x4: case D3DSIO_M3x3: case D3DSIO_M3x2: return 2;
    default: return -2;
  }
}

}  // namespace

bool RunVs11(const std::vector<DWORD>& tokens, Vs11Machine* m) {
  if (tokens.empty() || tokens[0] != 0xFFFE0101) return false;
  for (size_t i = 1; i < tokens.size();) {
    const DWORD op = tokens[i] & D3DSI_OPCODE_MASK;
    if (op == D3DSIO_END) return true;
    if (op == D3DSIO_COMMENT) {
      // The comment's length in DWORDs excludes its own token, hence the extra 1.
      i += 1 + ((tokens[i] >> D3DSI_COMMENTSIZE_SHIFT) & 0x7FFF);
      continue;
    }
    if (op == D3DSIO_DEF) {
      if (i + 5 >= tokens.size()) return false;
      // The four values are stored as raw float bits, so they are copied, not converted. They
      // replace whatever the caller had put in that constant register.
      memcpy(m->c[tokens[i + 1] & 0x7FF], &tokens[i + 2], 16);
      i += 6;
      continue;
    }
    const int sources = SourceCount(op);
    if (sources == -1) {
      i += 1;
      continue;
    }
    // The last source sits at i + 1 + sources: a MAD at i uses tokens up to i + 4.
    if (sources < 0 || i + 1 + sources >= tokens.size()) return false;
    const Param dst = Decode(tokens[i + 1]);
    Param src[3];
    float s[3][4];
    for (int k = 0; k < sources; ++k) {
      src[k] = Decode(tokens[i + 2 + k]);
      // All sources are copied before anything is written, so a destination may also be a source,
      // as in add r0, r0, r1.
      Read(m, src[k], 0, s[k]);
    }
    i += 2 + sources;
    float out[4] = {};
    DWORD mask = dst.mask;
    switch (op) {
      case D3DSIO_MOV: for (int k = 0; k < 4; ++k) out[k] = s[0][k]; break;
      case D3DSIO_ADD: for (int k = 0; k < 4; ++k) out[k] = s[0][k] + s[1][k]; break;
      case D3DSIO_SUB: for (int k = 0; k < 4; ++k) out[k] = s[0][k] - s[1][k]; break;
      case D3DSIO_MUL: for (int k = 0; k < 4; ++k) out[k] = s[0][k] * s[1][k]; break;
      case D3DSIO_MAD: for (int k = 0; k < 4; ++k) out[k] = s[0][k] * s[1][k] + s[2][k]; break;
      case D3DSIO_MIN: for (int k = 0; k < 4; ++k) out[k] = fminf(s[0][k], s[1][k]); break;
      case D3DSIO_MAX: for (int k = 0; k < 4; ++k) out[k] = fmaxf(s[0][k], s[1][k]); break;
      case D3DSIO_SLT: for (int k = 0; k < 4; ++k) out[k] = s[0][k] < s[1][k] ? 1.0f : 0.0f; break;
      case D3DSIO_SGE: for (int k = 0; k < 4; ++k) out[k] = s[0][k] >= s[1][k] ? 1.0f : 0.0f; break;
      case D3DSIO_LRP: for (int k = 0; k < 4; ++k) out[k] = s[0][k] * (s[1][k] - s[2][k]) + s[2][k]; break;
      case D3DSIO_FRC: for (int k = 0; k < 4; ++k) out[k] = s[0][k] - floorf(s[0][k]); break;
      // Scalar instructions take w after the swizzle; a source written r1.x repeats x in all four
      // places, so w holds it.
      case D3DSIO_RCP: for (float& o : out) o = s[0][3] == 0 ? INFINITY : 1 / s[0][3]; break;
      case D3DSIO_RSQ: for (float& o : out) o = 1 / sqrtf(fabsf(s[0][3])); break;
      case D3DSIO_DP3: for (float& o : out) o = Dot(s[0], s[1], 3); break;
      case D3DSIO_DP4: for (float& o : out) o = Dot(s[0], s[1], 4); break;
      case D3DSIO_EXP: case D3DSIO_EXPP: {
        float w = s[0][3];
        // For w = 2.5 this gives 4, 0.5, about 5.657 and 1.
        out[0] = exp2f(floorf(w)), out[1] = w - floorf(w), out[2] = exp2f(w), out[3] = 1;
        break;
      }
      case D3DSIO_M4x4: case D3DSIO_M4x3: case D3DSIO_M3x4: case D3DSIO_M3x3: case D3DSIO_M3x2: {
        const int n = (op == D3DSIO_M4x4 || op == D3DSIO_M4x3) ? 4 : 3;
        const int rows = op == D3DSIO_M4x4 || op == D3DSIO_M3x4 ? 4 : op == D3DSIO_M3x2 ? 2 : 3;
        for (int row = 0; row < rows; ++row) {
          float column[4];
          // The second operand names only the first row: c4 with row 2 reads c6.
          Read(m, src[1], row, column);
          out[row] = Dot(s[0], column, n);
        }
        // Components without a computed row must keep their old value: M4x3 has three rows, so the
        // mask is limited to 7 and w stays untouched.
        mask &= (1u << rows) - 1;
        break;
      }
      default: return false;
    }
    Write(m, dst, out, mask);
  }
  return false;
}

std::vector<DWORD> AssembleShaderFile(const char* name) {
  std::string path = std::string(BRENNMOOR_SOURCE_DIR) + "/resources/shaders/" + name;
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  std::string source = text.str();
  // An unreadable file ends up here too, because the stream then delivers no text.
  if (source.empty()) return {};
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  HRESULT hr = D3DXAssembleShader(source.data(), static_cast<UINT>(source.size()), 0, nullptr, &code, &errors);
  if (errors != nullptr) {
    fprintf(stderr, "%s: %.*s\n", name, static_cast<int>(errors->GetBufferSize()),
            static_cast<const char*>(errors->GetBufferPointer()));
    errors->Release();
  }
  std::vector<DWORD> tokens;
  if (SUCCEEDED(hr) && code != nullptr) {
    const DWORD* p = static_cast<const DWORD*>(code->GetBufferPointer());
    // GetBufferSize counts bytes, and a token has four. The copy has to be made before the buffer
    // is released.
    tokens.assign(p, p + code->GetBufferSize() / 4);
  }
  if (code != nullptr) code->Release();
  return tokens;
}
