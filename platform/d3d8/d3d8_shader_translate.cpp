// vs.1.0/vs.1.1 token streams and their declarations translated into GLSL 4.50 vertex shaders
// with Direct3D 8's instruction semantics (special values of rcp/rsq/log, lit's power clamp,
// a0 rounding, zero for constants read out of range).
#include "d3d8_shader_translate.h"

#include <stdio.h>
#include <string.h>

#include "d3d8_uniforms.h"
#include "d3d8_vertex_declaration.h"
#include "d3d8types.h"

namespace d3d8 {
namespace {

// ---- Types ------------------------------------------------------------------------------------

constexpr int kTemps = 12, kInputs = 16, kConstants = 96, kTexCoords = 8;

// One row of the instruction table. ReadFunction matches code against the low bits of a token,
// takes the number of parameter tokens from sources, and hands the row to Instruction. A non-zero
// rows selects the matrix path there; otherwise Result picks the expression by code.
struct Opcode {
  DWORD code;
  const char* name;
  // Source parameters, not counting the destination: mad has 3 and so occupies 4 parameter tokens.
  // A matrix macro has 2, since the further rows of src1 are implied and have no tokens of their
  // own.
  int sources;
  int rows;  // matrix macros: rows read from src1, src1+1, ...; 0 otherwise
  bool dot4; // matrix macros: four-component rows
};

// The instructions accepted in a shader body; def, comments and the end token are handled in
// ReadFunction before this lookup. The sources column must match the token stream exactly, because
// it decides how far the reader advances to the next instruction.
constexpr Opcode kOpcodes[] = {
    {D3DSIO_NOP, "nop", 0, 0, false},   {D3DSIO_MOV, "mov", 1, 0, false},   {D3DSIO_ADD, "add", 2, 0, false},
    {D3DSIO_SUB, "sub", 2, 0, false},   {D3DSIO_MAD, "mad", 3, 0, false},   {D3DSIO_MUL, "mul", 2, 0, false},
    {D3DSIO_RCP, "rcp", 1, 0, false},   {D3DSIO_RSQ, "rsq", 1, 0, false},   {D3DSIO_DP3, "dp3", 2, 0, false},
    {D3DSIO_DP4, "dp4", 2, 0, false},   {D3DSIO_MIN, "min", 2, 0, false},   {D3DSIO_MAX, "max", 2, 0, false},
    {D3DSIO_SLT, "slt", 2, 0, false},   {D3DSIO_SGE, "sge", 2, 0, false},   {D3DSIO_EXP, "exp", 1, 0, false},
    {D3DSIO_LOG, "log", 1, 0, false},   {D3DSIO_LIT, "lit", 1, 0, false},   {D3DSIO_DST, "dst", 2, 0, false},
    {D3DSIO_FRC, "frc", 1, 0, false},   {D3DSIO_M4x4, "m4x4", 2, 4, true},  {D3DSIO_M4x3, "m4x3", 2, 3, true},
    {D3DSIO_M3x4, "m3x4", 2, 4, false}, {D3DSIO_M3x3, "m3x3", 2, 3, false}, {D3DSIO_M3x2, "m3x2", 2, 2, false},
    {D3DSIO_EXPP, "expp", 1, 0, false}, {D3DSIO_LOGP, "logp", 1, 0, false},
};

// A parameter token unpacked for either role. A destination's write mask and a source's swizzle
// occupy overlapping bits, so mask means something just for destinations and swizzle just for
// sources.
struct Parameter {
  DWORD type;  // D3DSPR_* value
  int number;
  DWORD mask;  // destination write mask, bits 0-3
  int swizzle[4];
  bool negate;
  bool relative;
};

// ---- State ------------------------------------------------------------------------------------

struct Translator {
  // GLSL statements for main(), appended one instruction at a time. Program wraps them once the
  // whole function is read, because the flags below decide which declarations the text needs.
  std::string body;
  std::string error;
  bool inputDeclared[kInputs] = {};
  // Set when an instruction reads v#. An input that is read but not declared still needs a
  // definition in the GLSL, which Program supplies as a constant.
  bool inputRead[kInputs] = {};
  // Constants given by def, with their values in fixedValue. They are written into the shader as
  // literals, so what c[] holds at that index does not affect them.
  bool fixedConstant[kConstants] = {};
  float fixedValue[kConstants][4] = {};
  bool relativeUsed = false;
  bool pointSizeWritten = false;

  // Keeps the first message, so a later failure cannot hide the original cause. It returns false
  // so that callers can write return t.Fail(...) and unwind through every level.
  bool Fail(const std::string& message) {
    if (error.empty()) error = message;
    return false;
  }
};

std::string Float(float v) {
  char text[48];
  // %.9g round-trips a float; GLSL needs a decimal point or exponent to read it as one.
  snprintf(text, sizeof(text), "%.9g", double(v));
  std::string s = text;
  // GLSL has no literal for infinity or NaN, so these are built from their bit patterns. NaN is
  // searched for rather than compared because it can be printed with a sign or a suffix; each one
  // becomes the same quiet NaN.
  if (s == "inf") return "uintBitsToFloat(0x7F800000u)";
  if (s == "-inf") return "uintBitsToFloat(0xFF800000u)";
  if (s.find("nan") != std::string::npos) return "uintBitsToFloat(0x7FC00000u)";
  // 1.0f prints as "1" and becomes "1.0", while 1e10f prints as "1e+10" and is left alone because
  // the exponent already marks it as a float.
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s;
}

std::string Vec4(const float v[4]) {
  return "vec4(" + Float(v[0]) + ", " + Float(v[1]) + ", " + Float(v[2]) + ", " + Float(v[3]) + ")";
}

// ---- Declaration ------------------------------------------------------------------------------

// Constants the declaration loads reach c[] when the device sets the shader, as Direct3D 8 does;
// a later SetVertexShaderConstant may still change them, so the shader reads them from c[].
bool ReadDeclaration(Translator& t, const DWORD* tokens, size_t maxTokens) {
  VertexDeclaration declaration;
  std::string error;
  if (!ReadVertexDeclaration(tokens, maxTokens, &declaration, &error)) return t.Fail(error);
  // These flags make Program emit a vertex attribute for the register. Registers listed as
  // tessellated count as declared too; otherwise a read of one would turn into the constant (0, 0,
  // 0, 1).
  for (const DeclaredInput& input : declaration.inputs) t.inputDeclared[input.reg] = true;
  for (uint8_t reg : declaration.tessellated) t.inputDeclared[reg] = true;
  return true;
}

// ---- Parameters -------------------------------------------------------------------------------

Parameter Decode(DWORD token) {
  Parameter p{};
  p.type = token & D3DSP_REGTYPE_MASK;
  p.number = int(token & 0x7FF);
  p.mask = (token & D3DSP_WRITEMASK_ALL) >> 16;
  for (int i = 0; i < 4; ++i) p.swizzle[i] = int((token >> (D3DVS_SWIZZLE_SHIFT + 2 * i)) & 3);
  p.negate = (token & D3DSP_SRCMOD_MASK) == D3DSPSM_NEG;
  p.relative = (token & D3DVS_ADDRESSMODE_MASK) == D3DVS_ADDRMODE_RELATIVE;
  return p;
}

// The register file entry `row` registers after the parameter's own, as a GLSL expression.
bool SourceRegister(Translator& t, const Parameter& p, int row, std::string* out) {
  // The range checks below apply to the register after the row is added, so a matrix macro cannot
  // run off the end: m4x4 with c94 as src1 passes for c94 and c95 and fails at c96.
  const int n = p.number + row;
  switch (p.type) {
    case D3DSPR_TEMP:
      if (n >= kTemps) return t.Fail("temporary register r" + std::to_string(n) + " out of range");
      *out = "r" + std::to_string(n);
      return true;
    case D3DSPR_INPUT:
      if (n >= kInputs) return t.Fail("input register v" + std::to_string(n) + " out of range");
      t.inputRead[n] = true;
      *out = "v" + std::to_string(n);
      return true;
    case D3DSPR_CONST:
      // The index depends on a0 at run time, so no range check is possible here. The read goes
      // through constantAt, which checks the index in the shader and also knows the def values;
      // relativeUsed makes Program emit that function.
      if (p.relative) {
        t.relativeUsed = true;
        *out = "constantAt(a0 + " + std::to_string(n) + ")";
        return true;
      }
      if (n >= kConstants) return t.Fail("constant register c" + std::to_string(n) + " out of range");
      *out = t.fixedConstant[n] ? Vec4(t.fixedValue[n]) : "c[" + std::to_string(n) + "]";
      return true;
    default: return t.Fail("register type " + std::to_string(p.type >> D3DSP_REGTYPE_SHIFT) + " cannot be read");
  }
}

// Builds the complete operand: register, swizzle, then sign. The text stays a single GLSL operand,
// so Result can join operands with operators or append a further component such as ".w" without
// adding parentheses.
bool Source(Translator& t, DWORD token, int row, std::string* out) {
  const Parameter p = Decode(token);
  std::string base;
  if (!SourceRegister(t, p, row, &base)) return false;
  // The identity swizzle is left out to keep the text short. Any other is appended, so swizzle
  // values 3, 3, 3, 3 on r1 give "r1.wwww".
  if (!(p.swizzle[0] == 0 && p.swizzle[1] == 1 && p.swizzle[2] == 2 && p.swizzle[3] == 3)) {
    base += '.';
    for (int i = 0; i < 4; ++i) base += "xyzw"[p.swizzle[i]];
  }
  *out = p.negate ? "(-" + base + ")" : base;
  return true;
}

// Names the variable to write; the write mask is left to Instruction. The names must match the
// locals that Program declares in main(), and all of them but a0 are vec4, so one masked
// assignment form fits them.
bool Destination(Translator& t, const Parameter& p, std::string* out) {
  switch (p.type) {
    case D3DSPR_TEMP:
      if (p.number >= kTemps) return t.Fail("temporary register out of range");
      *out = "r" + std::to_string(p.number);
      return true;
    case D3DSPR_ADDR:
      if (p.number != 0) return t.Fail("only a0 exists");
      *out = "a0";
      return true;
    // Position, fog and point size share one register type and are told apart by number. Writing
    // the point size also sets pointSizeWritten, without which Program leaves gl_PointSize
    // unassigned.
    case D3DSPR_RASTOUT:
      if (p.number == D3DSRO_POSITION) *out = "oPos";
      else if (p.number == D3DSRO_FOG) *out = "oFog";
      else if (p.number == D3DSRO_POINT_SIZE) *out = "oPts", t.pointSizeWritten = true;
      else return t.Fail("unknown rasteriser output");
      return true;
    case D3DSPR_ATTROUT:
      if (p.number >= 2) return t.Fail("colour output out of range");
      *out = "oD" + std::to_string(p.number);
      return true;
    case D3DSPR_TEXCRDOUT:
      if (p.number >= kTexCoords) return t.Fail("texture output out of range");
      *out = "oT" + std::to_string(p.number);
      return true;
    default: return t.Fail("register type " + std::to_string(p.type >> D3DSP_REGTYPE_SHIFT) + " cannot be written");
  }
}

// ---- Instructions -----------------------------------------------------------------------------

// The instruction's full four-component result as a GLSL expression of s[0..2].
std::string Result(const Opcode& op, const std::string* s) {
  // The expressions have no outer parentheses, so a caller that appends to one must add its own,
  // as the a0 case in Instruction does. Scalar instructions read .w after the swizzle: a source
  // written as r1.x carries the swizzle xxxx, so "r1.xxxx.w" yields x.
  switch (op.code) {
    case D3DSIO_MOV: return s[0];
    case D3DSIO_ADD: return s[0] + " + " + s[1];
    case D3DSIO_SUB: return s[0] + " - " + s[1];
    case D3DSIO_MUL: return s[0] + " * " + s[1];
    case D3DSIO_MAD: return s[0] + " * " + s[1] + " + " + s[2];
    case D3DSIO_RCP: return "vec4(d3dRcp(" + s[0] + ".w))";
    case D3DSIO_RSQ: return "vec4(d3dRsq(" + s[0] + ".w))";
    case D3DSIO_DP3: return "vec4(dot(" + s[0] + ".xyz, " + s[1] + ".xyz))";
    case D3DSIO_DP4: return "vec4(dot(" + s[0] + ", " + s[1] + "))";
    case D3DSIO_MIN: return "min(" + s[0] + ", " + s[1] + ")";
    case D3DSIO_MAX: return "max(" + s[0] + ", " + s[1] + ")";
    // The comparison gives a bvec4, and the vec4 constructor turns true into 1.0 and false into
    // 0.0, which is the result slt and sge need.
    case D3DSIO_SLT: return "vec4(lessThan(" + s[0] + ", " + s[1] + "))";
    case D3DSIO_SGE: return "vec4(greaterThanEqual(" + s[0] + ", " + s[1] + "))";
    case D3DSIO_EXP: return "vec4(exp2(" + s[0] + ".w))";
    case D3DSIO_LOG: return "vec4(d3dLog(" + s[0] + ".w))";
    case D3DSIO_EXPP: return "d3dExpp(" + s[0] + ".w)";
    case D3DSIO_LOGP: return "d3dLogp(" + s[0] + ".w)";
    case D3DSIO_LIT: return "d3dLit(" + s[0] + ")";
    case D3DSIO_DST: return "vec4(1.0, " + s[0] + ".y * " + s[1] + ".y, " + s[0] + ".z, " + s[1] + ".w)";
    case D3DSIO_FRC: return s[0] + " - floor(" + s[0] + ")";
    // Matrix macros do not come here, since Instruction expands them itself, and nop returns
    // before any expression is built.
    default: return "vec4(0.0)";
  }
}

// Appends the GLSL for one instruction. params points at the destination token followed by the
// sources; ReadFunction has already checked that they all lie within the stream.
bool Instruction(Translator& t, const Opcode& op, const DWORD* params) {
  // nop has no parameter tokens, so this must come before params[0] is read.
  if (op.code == D3DSIO_NOP) return true;
  const Parameter dst = Decode(params[0]);
  std::string target;
  if (!Destination(t, dst, &target)) return false;

  std::string value;
  if (op.rows) {
    // m4x4 and kin: one dot product per row, rows from consecutive registers of src1.
    std::string vector;
    if (!Source(t, params[1], 0, &vector)) return false;
    value = "vec4(";
    // Runs over all four components even for fewer rows, because the vec4 constructor needs four
    // values. The 0.0 fillers never reach the destination, as the mask is cut to the row count
    // below.
    for (int row = 0; row < 4; ++row) {
      std::string matrixRow;
      if (row < op.rows) {
        if (!Source(t, params[2], row, &matrixRow)) return false;
        value += op.dot4 ? "dot(" + vector + ", " + matrixRow + ")"
                         : "dot(" + vector + ".xyz, " + matrixRow + ".xyz)";
      } else {
        value += "0.0";
      }
      value += row < 3 ? ", " : ")";
    }
  } else {
    std::string s[3];
    for (int i = 0; i < op.sources; ++i)
      if (!Source(t, params[1 + i], 0, &s[i])) return false;
    value = Result(op, s);
  }

  DWORD mask = dst.mask;
  // Rows beyond the macro's own must leave the destination unchanged. For m3x3 this is (1 << 3) -
  // 1 = 7, so a full mask of 0xF becomes xyz and w keeps its old value.
  if (op.rows) mask &= (1u << op.rows) - 1;
  if (op.code == D3DSIO_FRC) mask &= 0x3;  // frc writes only x and y in vs.1.1
  // The address register is an int, so it bypasses the masked vec4 write and takes the x component
  // whatever the mask. Ties round upwards: 2.5 gives 3 and -1.5 gives -1.
  if (dst.type == D3DSPR_ADDR) {
    // vs.1.1 turns the value into an integer by rounding to nearest.
    t.body += "  a0 = int(floor((" + value + ").x + 0.5));\n";
    return true;
  }
  // The cuts above can leave nothing to write: frc to .z gives 0x4 & 0x3 = 0. Without this return
  // the statement would have an empty swizzle, which is not valid GLSL.
  if (mask == 0) return true;
  std::string letters;
  for (int i = 0; i < 4; ++i)
    if (mask & (1u << i)) letters += "xyzw"[i];
  // The full result goes into t before the destination changes, so a source may be the same
  // register. In m4x4 r0, r0, c0 all four dot products see the old r0.
  t.body += "  t = " + value + ";\n";
  t.body += "  " + target + "." + letters + " = t." + letters + ";\n";
  return true;
}

// Walks the token stream once, with i at the next unread token. It succeeds only at an end token;
// a stream that stops early, or whose last instruction is cut short, leaves the loop and fails at
// the bottom.
bool ReadFunction(Translator& t, const DWORD* tokens, size_t maxTokens) {
  if (!tokens) return t.Fail("no shader function");
  if (maxTokens == 0 || (tokens[0] != D3DVS_VERSION(1, 1) && tokens[0] != D3DVS_VERSION(1, 0)))
    return t.Fail("not a vs.1.0 or vs.1.1 shader");
  size_t i = 1;
  while (i < maxTokens) {
    const DWORD token = tokens[i++];
    // The whole token is compared before the opcode is masked out, since the end marker is no
    // entry in kOpcodes and would be refused as an unknown instruction.
    if (token == D3DVS_END()) return true;
    const DWORD code = token & D3DSI_OPCODE_MASK;
    if (code == D3DSIO_COMMENT) {
      const size_t length = (token & D3DSI_COMMENTSIZE_MASK) >> D3DSI_COMMENTSIZE_SHIFT;
      // Because i never exceeds maxTokens, comparing against the remaining count cannot wrap
      // around, whereas i + length might. The def and parameter checks below have the same form.
      if (maxTokens - i < length) break;
      i += length;
      continue;
    }
    if (code == D3DSIO_DEF) {
      // def takes five tokens: the destination and four raw floats. The floats are copied as bits
      // and must skip the parameter check below, as a positive float has its top bit clear.
      if (maxTokens - i < 5) break;
      const Parameter dst = Decode(tokens[i]);
      if (dst.type != D3DSPR_CONST || dst.number >= kConstants) return t.Fail("def needs a constant register");
      t.fixedConstant[dst.number] = true;
      memcpy(t.fixedValue[dst.number], &tokens[i + 1], 16);
      i += 5;
      continue;
    }
    const Opcode* op = nullptr;
    for (const Opcode& candidate : kOpcodes)
      if (candidate.code == code) op = &candidate;
    if (!op) return t.Fail("instruction " + std::to_string(code) + " is not part of vs.1.1");
    const size_t params = op->code == D3DSIO_NOP ? 0 : size_t(op->sources) + 1;
    if (maxTokens - i < params) break;
    // Parameter tokens have the top bit set and instruction tokens do not. Checking it catches an
    // instruction with too few parameters before the next instruction is taken for an operand.
    for (size_t k = 0; k < params; ++k)
      if (!(tokens[i + k] & 0x80000000u)) return t.Fail(std::string(op->name) + ": malformed parameter token");
    if (!Instruction(t, *op, tokens + i)) return false;
    i += params;
  }
  return t.Fail("shader function has no end token");
}

// ---- Program text -----------------------------------------------------------------------------

const char* kHelpers = R"(
// Direct3D's special values: 1/0 and 1/sqrt(0) are +infinity, log(0) is -FLT_MAX.
float d3dRcp(float x) { return x == 0.0 ? uintBitsToFloat(0x7F800000u) : 1.0 / x; }
float d3dRsq(float x) { x = abs(x); return x == 0.0 ? uintBitsToFloat(0x7F800000u) : 1.0 / sqrt(x); }
float d3dLog(float x) { x = abs(x); return x == 0.0 ? -3.402823466e38 : log2(x); }
vec4 d3dExpp(float w) { float f = floor(w); return vec4(exp2(f), w - f, exp2(w), 1.0); }
vec4 d3dLogp(float w) {
  float v = abs(w);
  if (v == 0.0) return vec4(-3.402823466e38, 1.0, -3.402823466e38, 1.0);
  uint bits = floatBitsToUint(v);
  float exponent = float(int(bits >> 23) - 127);
  float mantissa = uintBitsToFloat((bits & 0x7FFFFFu) | 0x3F800000u);
  return vec4(exponent, mantissa, log2(v), 1.0);
}
vec4 d3dLit(vec4 s) {
  float power = clamp(s.w, -127.9961, 127.9961);
  vec4 r = vec4(1.0, 0.0, 0.0, 1.0);
  if (s.x > 0.0) {
    r.y = s.x;
    if (s.y > 0.0) r.z = pow(s.y, power);
  }
  return r;
}
)";

// Assembles the shader after the function has been translated in full. GLSL needs names declared
// before use, so inputs, uniforms, outputs and helpers precede main().
std::string Program(const Translator& t) {
  std::string glsl = "#version 450 core\n";
  for (int n = 0; n < kInputs; ++n) {
    // The attribute location equals the register number, so v3 is read from location 3. An input
    // that is neither declared nor read produces no text.
    if (t.inputDeclared[n]) glsl += "layout(location = " + std::to_string(n) + ") in vec4 v" + std::to_string(n) + ";\n";
    else if (t.inputRead[n]) glsl += "const vec4 v" + std::to_string(n) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
  }
  uniform::Declare(&glsl, {uniform::kConstants});
  glsl += "out vec4 vs_oD0;\nout vec4 vs_oD1;\n";
  for (int n = 0; n < kTexCoords; ++n) glsl += "out vec4 vs_oT" + std::to_string(n) + ";\n";
  glsl += "out float vs_oFog;\n";
  glsl += kHelpers;
  if (t.relativeUsed) {
    // Relative reads outside c0..c95 give zero, as Direct3D defines them.
    glsl += "vec4 constantAt(int i) {\n";
    // def values are tested before c[], so a relative read that lands on such a constant gets the
    // same value as a direct read. The range test in the return below then guards the array index.
    for (int n = 0; n < kConstants; ++n)
      if (t.fixedConstant[n]) glsl += "  if (i == " + std::to_string(n) + ") return " + Vec4(t.fixedValue[n]) + ";\n";
    glsl += "  return (i >= 0 && i < 96) ? c[i] : vec4(0.0);\n}\n";
  }
  glsl += "void main() {\n";
  // GLSL locals start undefined, so every register gets a value here in case the shader reads or
  // outputs it without writing it. With a0 at 0, a relative read before the first write to a0 uses
  // the plain register number.
  glsl += "  vec4 t;\n  int a0 = 0;\n";
  for (int n = 0; n < kTemps; ++n) glsl += "  vec4 r" + std::to_string(n) + " = vec4(0.0);\n";
  glsl += "  vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0);\n";
  glsl += "  vec4 oD0 = vec4(1.0);\n  vec4 oD1 = vec4(0.0);\n";
  for (int n = 0; n < kTexCoords; ++n) glsl += "  vec4 oT" + std::to_string(n) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
  // Fog and point size are single values but are held as vec4, so that the masked write from
  // Instruction works on them as on other outputs; their x component is what gets used.
  glsl += "  vec4 oFog = vec4(1.0);\n  vec4 oPts = vec4(1.0);\n";
  glsl += t.body;
  glsl += "  gl_Position = oPos;\n";
  glsl += "  vs_oD0 = clamp(oD0, 0.0, 1.0);\n  vs_oD1 = clamp(oD1, 0.0, 1.0);\n";
  for (int n = 0; n < kTexCoords; ++n) glsl += "  vs_oT" + std::to_string(n) + " = oT" + std::to_string(n) + ";\n";
  glsl += "  vs_oFog = clamp(oFog.x, 0.0, 1.0);\n";
  if (t.pointSizeWritten) glsl += "  gl_PointSize = oPts.x;\n";
  glsl += "}\n";
  return glsl;
}

}  // namespace

// The declaration is read first, and its failure keeps the function from being read. Both streams
// are bounded by the same maxTokens. On failure the result carries the first error message and no
// GLSL is generated.
VertexShaderTranslation TranslateVertexShader(const DWORD* declaration, const DWORD* function, size_t maxTokens) {
  VertexShaderTranslation result;
  Translator t;
  if (!ReadDeclaration(t, declaration, maxTokens) || !ReadFunction(t, function, maxTokens)) {
    result.message = t.error;
    return result;
  }
  result.ok = true;
  result.glsl = Program(t);
  return result;
}

}  // namespace d3d8
