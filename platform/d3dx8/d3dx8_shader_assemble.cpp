// D3DXAssembleShader: vs.1.0/vs.1.1 assembly text to the Direct3D 8 token stream, with the
// checks Direct3D 8's assembler makes (register ranges, read ports, uninitialised reads, oPos).
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "d3dx8_buffer.h"

namespace {

// ---- Types ------------------------------------------------------------------------------------

// How an instruction reads its sources, which decides the components a source contributes.
enum class Reads {
  PerComponent,  // component i of the result reads component i of each source
  Dot3,          // x, y, z of each source (dp3, m3xN rows)
  Dot4,          // all four (dp4, m4xN rows)
  Scalar,        // one replicated component: the swizzled w (rcp, rsq, exp, log, expp, logp)
  Lit,           // x, y and w
  Dst            // src0 y and z, src1 y and w
};

// One row of the table that drives parsing, checking and encoding of an instruction. `sources`
// leaves out the destination, so mad has 3 here but takes 4 operands in the text.
struct OpcodeInfo {
  const char* name;
  DWORD opcode;
  int sources;
  Reads reads;
  int matrixRows;  // m4x4 ... m3x2: rows read from consecutive registers of src1; 0 otherwise
};

// AssembleStatement searches these rows by comparing names with a lower-cased mnemonic, so a name
// added here must be lower case or it will not be found. `reads` and `matrixRows` feed only the
// checks and the write tracking; the token written is the opcode alone.
constexpr OpcodeInfo kOpcodes[] = {
    {"nop", D3DSIO_NOP, 0, Reads::PerComponent, 0},  {"mov", D3DSIO_MOV, 1, Reads::PerComponent, 0},
    {"add", D3DSIO_ADD, 2, Reads::PerComponent, 0},  {"sub", D3DSIO_SUB, 2, Reads::PerComponent, 0},
    {"mad", D3DSIO_MAD, 3, Reads::PerComponent, 0},  {"mul", D3DSIO_MUL, 2, Reads::PerComponent, 0},
    {"rcp", D3DSIO_RCP, 1, Reads::Scalar, 0},        {"rsq", D3DSIO_RSQ, 1, Reads::Scalar, 0},
    {"dp3", D3DSIO_DP3, 2, Reads::Dot3, 0},          {"dp4", D3DSIO_DP4, 2, Reads::Dot4, 0},
    {"min", D3DSIO_MIN, 2, Reads::PerComponent, 0},  {"max", D3DSIO_MAX, 2, Reads::PerComponent, 0},
    {"slt", D3DSIO_SLT, 2, Reads::PerComponent, 0},  {"sge", D3DSIO_SGE, 2, Reads::PerComponent, 0},
    {"exp", D3DSIO_EXP, 1, Reads::Scalar, 0},        {"log", D3DSIO_LOG, 1, Reads::Scalar, 0},
    {"lit", D3DSIO_LIT, 1, Reads::Lit, 0},           {"dst", D3DSIO_DST, 2, Reads::Dst, 0},
    {"frc", D3DSIO_FRC, 1, Reads::PerComponent, 0},  {"m4x4", D3DSIO_M4x4, 2, Reads::Dot4, 4},
    {"m4x3", D3DSIO_M4x3, 2, Reads::Dot4, 3},        {"m3x4", D3DSIO_M3x4, 2, Reads::Dot3, 4},
    {"m3x3", D3DSIO_M3x3, 2, Reads::Dot3, 3},        {"m3x2", D3DSIO_M3x2, 2, Reads::Dot3, 2},
    {"expp", D3DSIO_EXPP, 1, Reads::Scalar, 0},      {"logp", D3DSIO_LOGP, 1, Reads::Scalar, 0},
};

// vs.1.1 register files and their sizes.
constexpr int kTemps = 12, kInputs = 16, kConstants = 96, kColours = 2, kTexCoords = 8;

// One parsed register reference, used for destinations and sources alike. The defaults are what an
// operand without a suffix means: all four components written, or an unchanged swizzle. The
// parsers overwrite them only when a suffix is present.
struct Operand {
  DWORD type = 0;      // D3DSPR_* value
  // For a relative constant this is the fixed part of the index: 4 for c[a0.x + 4].
  int number = 0;
  bool relative = false;
  bool negate = false;
  DWORD mask = 0xF;     // destination: bit i = component i
  int swizzle[4] = {0, 1, 2, 3};
};

// ---- State ------------------------------------------------------------------------------------

struct Assembler {
  // The version token comes first, then an opcode followed by its destination and source tokens
  // for each instruction. It may hold a partial instruction after an error, but it is handed out
  // only when `errors` is empty.
  std::vector<DWORD> code;
  // Five DWORDs per def: a D3DVSD_CONST token and the bits of four floats. They are returned in a
  // buffer of their own and are not part of `code`.
  std::vector<DWORD> constants;
  std::string errors;
  // False skips CheckInstruction and the final oPos test. Syntax errors, unknown instructions and
  // register numbers out of range are still reported.
  bool validate = true;
  bool sawVersion = false;
  bool version10 = false;  // vs.1.0 has no address register
  // Set by the first known instruction, nop included but not the version or def; from then on def
  // is refused.
  bool sawInstruction = false;
  // #define name -> text; looked up per word of every statement, so a source of many
  // definitions assembles in time linear in its length.
  std::unordered_map<std::string, std::string> defines;
  unsigned tempWritten[kTemps] = {};  // components written so far, per temp register
  // Components of oPos written so far, collected over the whole shader: writing oPos.xy and later
  // oPos.zw gives 0x3 | 0xC = 0xF, which passes the final test.
  unsigned positionWritten = 0;
  bool addressWritten = false;
  int line = 0;
  // D3DXAssembleShader clears this before each source line, and once more before its checks on the
  // whole shader.
  bool lineFailed = false;

  void Error(const std::string& message) {
    if (lineFailed) return;  // one message per line: later ones only repeat the first cause
    lineFailed = true;
    errors += "(" + std::to_string(line) + "): error: " + message + "\n";
  }
};

// ---- Lexing helpers ---------------------------------------------------------------------------

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast matters because tolower is undefined for negative values, which a plain char can hold
  // for bytes above 127.
  for (char& c : out) c = char(tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result is a view into the caller's characters, so it is valid only as long as they are.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Blanks out ";" and "//" comments to the end of their line and "/* */" comments, keeping the
// line breaks so that error lines stay right.
std::string StripComments(const char* text, size_t size) {
  // The text ends at a terminating zero, as the caller's length may count it.
  const void* zero = memchr(text, 0, size);
  std::string out(text, zero ? size_t(static_cast<const char*>(zero) - text) : size);
  size_t i = 0;
  while (i < out.size()) {
    size_t end;
    // At the last character compare() sees just one character, so a lone "/" there does not match
    // "//" and nothing is read past the end.
    if (out[i] == ';' || out.compare(i, 2, "//") == 0) {
      // Without a further line break find() returns npos, the largest size_t, and min() turns that
      // into the end of the text.
      end = std::min(out.find('\n', i), out.size());
    } else if (out.compare(i, 2, "/*") == 0) {
      const size_t close = out.find("*/", i + 2);
      end = close == std::string::npos ? out.size() : close + 2;
    } else {
      ++i;
      continue;
    }
    for (; i < end; ++i)
      if (out[i] != '\n') out[i] = ' ';
  }
  return out;
}

// Reads an unsigned decimal number of one to four digits. The length limit keeps the value at 9999
// or less, so the sum cannot overflow, and callers compare it with their own register limit.
// Signs, spaces and empty text are refused, which is how a bare "r" becomes an invalid register.
bool ParseNumber(std::string_view text, int* value) {
  if (text.empty() || text.size() > 4) return false;
  int v = 0;
  for (char c : text) {
    if (!isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

// Accepts a trailing f as in "1.5f", which strtof would leave unread. The whole remaining text
// must be used up, so "1.5x" fails.
bool ParseFloat(std::string_view text, float* value) {
  std::string s(Trim(text));
  if (!s.empty() && (s.back() == 'f' || s.back() == 'F')) s.pop_back();
  if (s.empty()) return false;
  char* end = nullptr;
  *value = strtof(s.c_str(), &end);
  return end == s.c_str() + s.size();
}

// Expects lower case. The -1 for any other letter is relied on by both callers: the mask parser's
// order test rejects it, and the swizzle parser tests for it directly.
int ComponentIndex(char c) {
  switch (c) {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    case 'w': return 3;
    default: return -1;
  }
}

const char* kComponentNames = "xyzw";

// ---- Operand parsing --------------------------------------------------------------------------

// Parses a register name such as r3, v0, c12, c[a0.x + 4], a0, oPos, oD1, oT7, oFog, oPts.
bool ParseRegister(Assembler& as, std::string_view text, Operand* op) {
  const std::string name = Lower(Trim(text));
  // Handles the names made of a prefix and a number. `prefix` is the count of characters to skip
  // and `limit` the size of the register file, so with a limit of 12, r11 passes and r12 is out of
  // range.
  auto numbered = [&](size_t prefix, DWORD type, int limit, const char* what) {
    int n = 0;
    if (!ParseNumber(std::string_view(name).substr(prefix), &n)) {
      as.Error("invalid register '" + std::string(Trim(text)) + "'");
      return false;
    }
    if (n >= limit) {
      as.Error(std::string(what) + " register " + std::to_string(n) + " is out of range (0-" +
               std::to_string(limit - 1) + ")");
      return false;
    }
    op->type = type;
    op->number = n;
    return true;
  };
  // The fixed names are compared before the prefixes below, and the comma expression fills in the
  // type and number and then returns true.
  if (name == "opos") return op->type = D3DSPR_RASTOUT, op->number = D3DSRO_POSITION, true;
  if (name == "ofog") return op->type = D3DSPR_RASTOUT, op->number = D3DSRO_FOG, true;
  if (name == "opts") return op->type = D3DSPR_RASTOUT, op->number = D3DSRO_POINT_SIZE, true;
  if (name == "a0") return op->type = D3DSPR_ADDR, op->number = 0, true;
  if (name.rfind("od", 0) == 0) return numbered(2, D3DSPR_ATTROUT, kColours, "colour output");
  if (name.rfind("ot", 0) == 0) return numbered(2, D3DSPR_TEXCRDOUT, kTexCoords, "texture output");
  if (name.empty()) {
    as.Error("missing register");
    return false;
  }
  switch (name[0]) {
    case 'r': return numbered(1, D3DSPR_TEMP, kTemps, "temporary");
    case 'v': return numbered(1, D3DSPR_INPUT, kInputs, "input");
    case 'c': break;
    default: as.Error("invalid register '" + std::string(Trim(text)) + "'"); return false;
  }
  // A plain constant such as c12 ends here. A lone "c" falls through and is refused by the bracket
  // test that follows.
  if (name.size() > 1 && name[1] != '[') return numbered(1, D3DSPR_CONST, kConstants, "constant");

  // c[n], c[a0.x], c[a0.x + n] or c[n + a0.x].
  if (name.size() < 3 || name[1] != '[' || name.back() != ']') {
    as.Error("invalid constant register '" + std::string(Trim(text)) + "'");
    return false;
  }
  // Blanks are dropped first, so "a0.x + 4" and "a0.x+4" give the same terms.
  std::string inner;
  for (char c : name.substr(2, name.size() - 3))
    if (!isspace(static_cast<unsigned char>(c))) inner += c;
  op->type = D3DSPR_CONST;
  int offset = 0;
  bool relative = false;
  size_t start = 0;
  // The comparison is <= so that a trailing "+" still yields one last, empty term, which is
  // refused. c[a0.x + 4] gives the terms "a0.x" and "4", hence relative with offset 4; c[2 + 3] is
  // simply c5.
  while (start <= inner.size()) {
    size_t plus = inner.find('+', start);
    std::string term = inner.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    int n = 0;
    // A second a0.x does not match here, is no number either, and so ends in the relative
    // addressing error.
    if (term == "a0.x" && !relative) {
      relative = true;
    } else if (ParseNumber(term, &n)) {
      offset += n;
    } else {
      as.Error(!term.empty() && term[0] == 'a' ? "relative addressing must use a0.x"
                                         : "invalid constant index '" + term + "'");
      return false;
    }
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  // Only the fixed part can be checked, since the value of a0 is not known until the shader runs.
  if (offset >= kConstants) {
    as.Error("constant register " + std::to_string(offset) + " is out of range (0-95)");
    return false;
  }
  op->number = offset;
  op->relative = relative;
  return true;
}

// Splits off the write mask and leaves the register to ParseRegister. Whether that register may be
// written is decided later, in CheckInstruction.
bool ParseDestination(Assembler& as, std::string_view text, Operand* op) {
  text = Trim(text);
  const size_t dot = text.rfind('.');
  std::string_view reg = text, mask;
  // "c[a0.x]" has a dot inside the brackets; a write mask follows the last ']' or the name.
  if (dot != std::string_view::npos && text.find(']', dot) == std::string_view::npos) {
    reg = text.substr(0, dot);
    mask = text.substr(dot + 1);
  }
  if (!ParseRegister(as, reg, op)) return false;
  if (!mask.empty()) {
    op->mask = 0;
    int last = -1;
    for (char c : Lower(mask)) {
      const int i = ComponentIndex(c);
      // Components must appear in the order x, y, z, w without repeats: "yx" fails because 0 <= 1.
      // An unknown letter gives -1, which is never above `last`, so it fails here too and does not
      // reach the shift below.
      if (i <= last) {
        as.Error("invalid write mask '." + std::string(mask) + "'");
        return false;
      }
      op->mask |= 1u << i;
      last = i;
    }
  }
  return true;
}

bool ParseSource(Assembler& as, std::string_view text, Operand* op) {
  text = Trim(text);
  // The minus sign is taken off before the register name is parsed, and blanks may stand between
  // the two.
  if (!text.empty() && text.front() == '-') {
    op->negate = true;
    text = Trim(text.substr(1));
  }
  const size_t dot = text.rfind('.');
  std::string_view reg = text, swizzle;
  if (dot != std::string_view::npos && text.find(']', dot) == std::string_view::npos) {
    reg = text.substr(0, dot);
    swizzle = text.substr(dot + 1);
  }
  if (!ParseRegister(as, reg, op)) return false;
  if (!swizzle.empty()) {
    const std::string letters = Lower(swizzle);
    if (letters.size() > 4) {
      as.Error("invalid swizzle '." + std::string(swizzle) + "'");
      return false;
    }
    // Fewer than four letters repeat the last one: ".xy" is ".xyyy".
    for (size_t i = 0; i < 4; ++i) {
      // With ".xy" the indices 2 and 3 are clamped to 1, giving 0, 1, 1, 1; with ".w" all four
      // entries become 3.
      const int c = ComponentIndex(letters[std::min(i, letters.size() - 1)]);
      if (c < 0) {
        as.Error("invalid swizzle '." + std::string(swizzle) + "'");
        return false;
      }
      op->swizzle[i] = c;
    }
  }
  return true;
}

// ---- Tokens -----------------------------------------------------------------------------------

DWORD DestinationToken(const Operand& op) {
  // Bit 31 marks an operand token as opposed to an opcode. The D3DSPR_* value already sits in its
  // place in the token, so only the mask needs shifting: r3.xy becomes 0x80030003.
  return 0x80000000u | op.type | DWORD(op.number) | (op.mask << 16);
}

DWORD SourceToken(const Operand& op) {
  DWORD swizzle = 0;
  // Two bits per position, position x lowest. The unchanged swizzle 0, 1, 2, 3 gives 0xE4 before
  // the shift to its place in the token.
  for (int i = 0; i < 4; ++i) swizzle |= DWORD(op.swizzle[i]) << (D3DVS_SWIZZLE_SHIFT + 2 * i);
  return 0x80000000u | op.type | DWORD(op.number) | swizzle | (op.relative ? D3DVS_ADDRMODE_RELATIVE : 0) |
         (op.negate ? D3DSPSM_NEG : 0);
}

// ---- Checks -----------------------------------------------------------------------------------

// Components of source `index` that the instruction reads, as a mask over the register's own
// components (after swizzling).
unsigned ComponentsRead(const OpcodeInfo& info, int index, const Operand& dst, const Operand& src) {
  // For example, add r0.xy, r1.wzyx, v0 uses positions 0 and 1 of the first source, which the
  // swizzle maps to w and z, so the result is 0xC. An rcp of r1.x uses position 3, which holds x
  // after replication, so only r1.x must have been written.
  unsigned used = 0;  // positions in the swizzle that matter
  switch (info.reads) {
    case Reads::PerComponent: used = dst.mask; break;
    case Reads::Dot3: used = 0x7; break;
    case Reads::Dot4: used = 0xF; break;
    case Reads::Scalar: used = 0x8; break;
    case Reads::Lit: used = 0xB; break;
    case Reads::Dst: used = index == 0 ? 0x6 : 0xA; break;
  }
  unsigned read = 0;
  for (int i = 0; i < 4; ++i)
    if (used & (1u << i)) read |= 1u << src.swizzle[i];
  return read;
}

// Spells a register as messages show it. The default case covers the D3DSPR_RASTOUT registers,
// which share one type and differ by number.
std::string RegisterName(const Operand& op) {
  switch (op.type) {
    case D3DSPR_TEMP: return "r" + std::to_string(op.number);
    case D3DSPR_INPUT: return "v" + std::to_string(op.number);
    case D3DSPR_CONST: return "c" + std::to_string(op.number);
    case D3DSPR_ADDR: return "a0";
    case D3DSPR_ATTROUT: return "oD" + std::to_string(op.number);
    case D3DSPR_TEXCRDOUT: return "oT" + std::to_string(op.number);
    default: return op.number == D3DSRO_POSITION ? "oPos" : op.number == D3DSRO_FOG ? "oFog" : "oPts";
  }
}

// Reports the first broken rule and stops. It must run before RecordWrite for the same
// instruction: otherwise add r0, r0, v0 would count its own result as an earlier write to r0.
// `src` must point to three operands, since the vs.1.0 test reads all of them whatever the
// instruction takes.
void CheckInstruction(Assembler& as, const OpcodeInfo& info, const Operand& dst, const Operand* src) {
  // Destination kinds.
  if (dst.type == D3DSPR_INPUT || dst.type == D3DSPR_CONST) {
    as.Error(RegisterName(dst) + " cannot be written");
    return;
  }
  if (dst.relative) {
    as.Error("relative addressing is only allowed on constant sources");
    return;
  }
  if (as.version10 && (dst.type == D3DSPR_ADDR || src[0].relative || src[1].relative || src[2].relative)) {
    as.Error("vs.1.0 has no address register");
    return;
  }
  // A destination without a mask has all four bits set, so mov a0, c0 is refused and mov a0.x, c0
  // passes.
  if (dst.type == D3DSPR_ADDR && (info.opcode != D3DSIO_MOV || dst.mask != 0x1)) {
    as.Error("a0 can only be written by mov with the write mask .x");
    return;
  }
  // Bits 2 and 3 are z and w, so frc needs an explicit mask: without one the mask is 0xF and this
  // test fires.
  if (info.opcode == D3DSIO_FRC && (dst.mask & 0xC)) {
    as.Error("frc can only write the x and y components");
    return;
  }

  // Sources: kinds, relative addressing, read ports and initialised components.
  int constantRead = -1, inputRead = -1;
  // Tells c4 from c[a0.x + 4], which both have number 4 but are different registers. Reading
  // exactly the same constant twice, as in mul r0, c4, c4, is allowed.
  bool relativeConstant = false;
  for (int i = 0; i < info.sources; ++i) {
    const Operand& s = src[i];
    if (s.type == D3DSPR_ADDR) {
      as.Error("a0 can only be read as the index of c[a0.x + n]");
      return;
    }
    if (s.type == D3DSPR_RASTOUT || s.type == D3DSPR_ATTROUT || s.type == D3DSPR_TEXCRDOUT) {
      as.Error(RegisterName(s) + " is an output and cannot be read");
      return;
    }
    if (s.relative && !as.addressWritten) {
      as.Error("a0 is read before it is written");
      return;
    }
    if (s.type == D3DSPR_CONST) {
      const bool same = constantRead == s.number && relativeConstant == s.relative;
      if (constantRead >= 0 && !same) {
        as.Error("only one constant register can be read per instruction");
        return;
      }
      constantRead = s.number;
      relativeConstant = s.relative;
    }
    if (s.type == D3DSPR_INPUT) {
      if (inputRead >= 0 && inputRead != s.number) {
        as.Error("only one input register can be read per instruction");
        return;
      }
      inputRead = s.number;
    }
    // Only the second source of a matrix instruction spans several registers; the vector in the
    // first source is one.
    const int rows = (i == 1 && info.matrixRows) ? info.matrixRows : 1;
    // m4x4 can start at c92, as 92 + 4 is 96, but not at c93. For a relative constant this covers
    // the fixed offset alone.
    if (s.type == D3DSPR_CONST && s.number + rows > kConstants) {
      as.Error("matrix rows c" + std::to_string(s.number) + " onwards run past c95");
      return;
    }
    if (s.type == D3DSPR_TEMP) {
      if (s.number + rows > kTemps) {
        as.Error("matrix rows run past r11");
        return;
      }
      // The same components are needed from each matrix row: m3x3 r0, v0, r4 needs x, y and z of
      // r4, r5 and r6.
      const unsigned needed = ComponentsRead(info, i, dst, s);
      for (int r = 0; r < rows; ++r) {
        // The range test above keeps this index inside `tempWritten`.
        const unsigned missing = needed & ~as.tempWritten[s.number + r];
        if (missing) {
          std::string parts;
          for (int c = 0; c < 4; ++c)
            if (missing & (1u << c)) parts += kComponentNames[c];
          as.Error("r" + std::to_string(s.number + r) + ": read of uninitialized component(s) ." + parts);
          return;
        }
      }
    }
    // A macro expands into several instructions that write the destination as they go.
    if (info.matrixRows && dst.type == D3DSPR_TEMP && s.type == D3DSPR_TEMP && dst.number >= s.number &&
        dst.number < s.number + rows) {
      // m4x4 r3, v0, r2 is refused because r3 lies within the rows r2 to r5, and m3x3 r1, r1, c0
      // because the vector itself would be overwritten.
      as.Error(std::string(info.name) + ": destination cannot be one of its source registers");
      return;
    }
  }
}

// Notes what an instruction has written, for the reads of later instructions and the final oPos
// test. It also runs after a failed check, so that one bad line does not make later reads of its
// destination look uninitialised.
void RecordWrite(Assembler& as, const OpcodeInfo& info, const Operand& dst) {
  unsigned written = dst.mask;
  // A matrix instruction yields one component per row, so m4x3 adds at most x, y and z (1 << 3,
  // less 1, is 0x7) even when the destination has no mask.
  if (info.matrixRows) written &= (1u << info.matrixRows) - 1;
  if (dst.type == D3DSPR_TEMP) as.tempWritten[dst.number] |= written;
  if (dst.type == D3DSPR_ADDR) as.addressWritten = true;
  if (dst.type == D3DSPR_RASTOUT && dst.number == D3DSRO_POSITION) as.positionWritten |= written;
}

// ---- Preprocessor -----------------------------------------------------------------------------

bool IsNameChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Object-like #define and #undef, as shaders use them to name constant registers; other
// directives need files or expressions that source in memory cannot give and are refused.
void Directive(Assembler& as, std::string_view line) {
  // Removes the "#"; trimming afterwards lets "# define" work as well.
  line = Trim(line.substr(1));
  size_t split = 0;
  while (split < line.size() && IsNameChar(line[split])) ++split;
  const std::string keyword(line.substr(0, split));
  std::string_view rest = Trim(line.substr(split));
  size_t nameEnd = 0;
  while (nameEnd < rest.size() && IsNameChar(rest[nameEnd])) ++nameEnd;
  const std::string name(rest.substr(0, nameEnd));
  if (keyword != "define" && keyword != "undef") return as.Error("unsupported directive '#" + keyword + "'");
  // Refusing a leading digit keeps the numbers in statements from being replaced, since Expand
  // looks up words such as "10" too.
  if (name.empty() || isdigit(static_cast<unsigned char>(name[0]))) return as.Error("#" + keyword + " needs a name");
  // Only a parenthesis directly after the name means parameters; in "#define A (1)" the blank ends
  // the name and "(1)" is its text.
  if (nameEnd < rest.size() && rest[nameEnd] == '(') return as.Error("macros with parameters are not supported");
  if (keyword == "define") {
    // The text is stored unexpanded, and names inside it are resolved when a statement uses them.
    // A second definition of a name replaces the first, and names keep their case, so POS and pos
    // are different.
    as.defines[name] = std::string(Trim(rest.substr(nameEnd)));
  } else {
    as.defines.erase(name);
  }
}

// A statement is one instruction and its operands, some tens of characters; a definition that
// names itself more than once would double the text every round.
constexpr size_t kMaxExpandedStatement = 4096;

// Replaces defined names (whole words only) until none is left; a definition that refers to
// itself stops after a bounded number of rounds, and one that grows the statement past
// kMaxExpandedStatement characters is an error (false).
bool Expand(Assembler& as, std::string_view statement, std::string* expanded) {
  std::string text(statement);
  // Each round replaces names once over the whole text, so a chain of definitions takes one round
  // per link. With no definitions the statement passes through untouched and the length limit is
  // not applied.
  for (int round = 0; round < 16 && !as.defines.empty(); ++round) {
    std::string out;
    bool replaced = false;
    for (size_t i = 0; i < text.size();) {
      // Tested while the round is being built, so the growth stops early. With "#define A A A",
      // one A becomes 4095 characters after eleven rounds, and the twelfth goes over the limit.
      if (out.size() > kMaxExpandedStatement) {
        as.Error("the #define names expand the statement beyond " + std::to_string(kMaxExpandedStatement) +
                 " characters");
        return false;
      }
      // Copies a character that cannot start a name. What follows a dot is left alone, so a
      // definition called x does not alter the mask in r0.x; the test on the previous character
      // carries that through the rest of a suffix such as ".xyz".
      if (!IsNameChar(text[i]) || (i > 0 && (IsNameChar(text[i - 1]) || text[i - 1] == '.'))) {
        out += text[i++];
        continue;
      }
      size_t end = i;
      while (end < text.size() && IsNameChar(text[end])) ++end;
      const std::string word = text.substr(i, end - i);
      const auto found = as.defines.find(word);
      const bool defined = found != as.defines.end();
      out += defined ? found->second : word;
      replaced |= defined;
      i = end;
    }
    text.swap(out);
    if (!replaced) break;
  }
  *expanded = std::move(text);
  return true;
}

// ---- Statements -------------------------------------------------------------------------------

std::vector<std::string_view> SplitOperands(std::string_view text) {
  // The parts are views into `text`, whose characters must outlive them. Blank text gives no
  // operands, while a doubled or trailing comma gives an empty one, which then fails the operand
  // count or the register parser.
  std::vector<std::string_view> parts;
  if (Trim(text).empty()) return parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    parts.push_back(Trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos
                                                                              : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

void AssembleDef(Assembler& as, const std::vector<std::string_view>& operands) {
  if (as.sawInstruction) {
    as.Error("def must come before all other instructions");
    return;
  }
  if (operands.size() != 5) {
    as.Error("def takes a constant register and four values");
    return;
  }
  Operand dst;
  // ParseRegister is called directly, so a mask as in c4.x is refused as an invalid register.
  if (!ParseRegister(as, operands[0], &dst)) return;
  if (dst.type != D3DSPR_CONST || dst.relative) {
    as.Error("def needs a constant register");
    return;
  }
  // All four values are parsed before anything is stored, so a bad one leaves no partial record in
  // `constants`.
  float values[4];
  for (int i = 0; i < 4; ++i) {
    if (!ParseFloat(operands[1 + i], &values[i])) {
      as.Error("invalid value '" + std::string(operands[1 + i]) + "' in def");
      return;
    }
  }
  as.constants.push_back(D3DVSD_CONST(DWORD(dst.number), 1u));
  for (float v : values) {
    DWORD bits;
    // Copies the float's bit pattern; a cast to DWORD would convert 0.5 to 0.
    memcpy(&bits, &v, 4);
    as.constants.push_back(bits);
  }
}

// Takes one trimmed, non-empty line with its names already expanded. Tokens go straight to `code`,
// and errors go to the Assembler, whose `errors` the caller examines at the end.
void AssembleStatement(Assembler& as, std::string_view statement) {
  size_t split = 0;
  while (split < statement.size() && !isspace(static_cast<unsigned char>(statement[split]))) ++split;
  const std::string mnemonic = Lower(statement.substr(0, split));
  const std::vector<std::string_view> operands = SplitOperands(statement.substr(split));

  if (mnemonic == "vs.1.0" || mnemonic == "vs.1.1" || mnemonic == "vs_1_0" || mnemonic == "vs_1_1") {
    if (as.sawVersion) return as.Error("the version instruction can appear only once");
    if (!operands.empty()) return as.Error("the version instruction takes no operands");
    as.sawVersion = true;
    as.version10 = mnemonic.back() == '0';
    as.code.push_back(D3DVS_VERSION(1u, as.version10 ? 0u : 1u));
    return;
  }
  // Since nothing is appended before the version has been seen, its token is sure to be the first
  // in `code`. Directives do not pass through here and may come earlier.
  if (!as.sawVersion) return as.Error("the shader must begin with the version instruction vs.1.1");
  if (mnemonic == "def") return AssembleDef(as, operands);

  const OpcodeInfo* info = nullptr;
  for (const OpcodeInfo& candidate : kOpcodes)
    if (mnemonic == candidate.name) info = &candidate;
  if (!info) return as.Error("unknown instruction '" + std::string(statement.substr(0, split)) + "'");
  as.sawInstruction = true;

  // The destination adds one to the sources, except for nop, which has no operands at all.
  const size_t expected = info->opcode == D3DSIO_NOP ? 0 : size_t(info->sources) + 1;
  if (operands.size() != expected)
    return as.Error(std::string(info->name) + " takes " + std::to_string(expected) + " operand(s)");

  as.code.push_back(info->opcode);
  if (expected == 0) return;
  // Entries past `sources` keep their defaults, so their `relative` is false when CheckInstruction
  // looks at all three.
  Operand dst, src[3];
  if (!ParseDestination(as, operands[0], &dst)) return;
  for (int i = 0; i < info->sources; ++i)
    if (!ParseSource(as, operands[1 + i], &src[i])) return;
  if (as.validate) CheckInstruction(as, *info, dst, src);
  RecordWrite(as, *info, dst);
  as.code.push_back(DestinationToken(dst));
  for (int i = 0; i < info->sources; ++i) as.code.push_back(SourceToken(src[i]));
}

}  // namespace

// ---- Functions --------------------------------------------------------------------------------

HRESULT WINAPI D3DXAssembleShader(LPCVOID pSrcData, UINT SrcDataLen, DWORD Flags, LPD3DXBUFFER* ppConstants,
                                  LPD3DXBUFFER* ppCompiledShader, LPD3DXBUFFER* ppCompilationErrors) {
  // Cleared before any test, so the outputs are null on every failure path, except the error
  // buffer when there are messages to return.
  if (ppConstants) *ppConstants = nullptr;
  if (ppCompiledShader) *ppCompiledShader = nullptr;
  if (ppCompilationErrors) *ppCompilationErrors = nullptr;
  if (!pSrcData || !ppCompiledShader) return D3DERR_INVALIDCALL;

  Assembler as;
  as.validate = !(Flags & D3DXASM_SKIPVALIDATION);
  const std::string text = StripComments(static_cast<const char*>(pSrcData), SrcDataLen);
  size_t start = 0;
  // The comparison is <= so that empty text and the empty piece after a final line break still
  // count as a line; the loop ends when no further break is found.
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    ++as.line;
    as.lineFailed = false;
    const std::string_view statement =
        Trim(std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start));
    // Directives bypass Expand, so the name in #undef or a repeated #define is not replaced by its
    // own text first.
    if (!statement.empty() && statement.front() == '#') Directive(as, statement);
    else if (std::string expanded; !statement.empty() && Expand(as, statement, &expanded)) AssembleStatement(as, expanded);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Lets the checks on the whole shader report even when the last line had an error of its own.
  // Their messages carry the number of that last line.
  as.lineFailed = false;
  if (!as.sawVersion) {
    as.Error("the shader must begin with the version instruction vs.1.1");
  } else if (as.validate && as.positionWritten != 0xF && as.errors.empty()) {
    // Reported only when nothing else failed, because a line in error may be the very one that was
    // meant to write oPos.
    as.Error("oPos must be written in all four components");
  }
  if (!as.errors.empty()) {
    // The extra byte includes the terminating zero, so the buffer can be read as a C string.
    if (ppCompilationErrors) *ppCompilationErrors = d3dx8::NewBuffer(as.errors.c_str(), as.errors.size() + 1);
    return D3DXERR_INVALIDDATA;
  }
  as.code.push_back(D3DVS_END());
  ID3DXBuffer* code = d3dx8::NewBuffer(as.code.data(), as.code.size() * sizeof(DWORD));
  ID3DXBuffer* constants = nullptr;
  // A shader without def leaves the caller's constants pointer null, and def values are dropped
  // when the caller passes no place for them.
  if (ppConstants && !as.constants.empty()) {
    constants = d3dx8::NewBuffer(as.constants.data(), as.constants.size() * sizeof(DWORD));
    if (!constants) {
      // The two buffers are returned together or not at all, so whichever one exists is released
      // when the other could not be made.
      if (code) code->Release();
      return E_OUTOFMEMORY;
    }
  }
  if (!code) {
    if (constants) constants->Release();
    return E_OUTOFMEMORY;
  }
  *ppCompiledShader = code;
  // Ownership of both buffers passes to the caller, who releases them.
  if (ppConstants) *ppConstants = constants;
  return S_OK;
}
