// D3DXAssembleShader: the exact Direct3D 8 token layout for vs.1.1 source, `def` constants as
// declaration tokens, and errors with the line they come from.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "d3dx8.h"
#include "tests/support/scratch_folder.h"

namespace {

// Feeds vs.1.1 source text to D3DXAssembleShader and compares the result code, token words,
// constant words and error text with literal expectations. Assemble copies the returned buffers
// into an Assembled and releases them, so the table-driven tests work on plain values and can
// print the error text when a result differs. The source-file, argument and damaged-source tests
// call the API directly, because they check returned pointers, reference counts or exact text
// lengths themselves. No device is needed.
struct Assembled {
  HRESULT hr = E_FAIL;
  std::vector<DWORD> code;
  std::vector<DWORD> constants;
  std::string errors;
};

// The length is passed explicitly, so the string's terminating zero is not part of the text. A
// buffer the call leaves null becomes an empty vector or string, which is how the tests see that
// no code or no constants came back.
Assembled Assemble(const std::string& source, DWORD flags = 0) {
  Assembled out;
  ID3DXBuffer *code = nullptr, *constants = nullptr, *errors = nullptr;
  out.hr = D3DXAssembleShader(source.data(), UINT(source.size()), flags, &constants, &code, &errors);
  // Buffer sizes are in bytes and a token takes four, so a 20-byte buffer gives five words.
  auto words = [](ID3DXBuffer* b) {
    const DWORD* p = static_cast<const DWORD*>(b->GetBufferPointer());
    return std::vector<DWORD>(p, p + b->GetBufferSize() / 4);
  };
  // The copy has to come before Release, which may free the memory it reads; the comma keeps both
  // under the one condition.
  if (code) out.code = words(code), code->Release();
  if (constants) out.constants = words(constants), constants->Release();
  if (errors) {
    const char* text = static_cast<const char*>(errors->GetBufferPointer());
    // The size must count the terminating zero, or reading the text as a C string on the next line
    // could run past the buffer.
    EXPECT_EQ(text[errors->GetBufferSize() - 1], '\0');
    out.errors = text;
    errors->Release();
  }
  return out;
}

// The statements also satisfy the assembler's read checks: r0.xy and a0.x are written before mad
// reads them, and m4x4 completes oPos after dp4 wrote only its x.
TEST(AssembleShader, WritesTheDirect3D8TokenLayout) {
  const Assembled a = Assemble(
      "vs.1.1\n"
      "dp4 oPos.x, v0, c0\n"
      "mov r0.xy, -v7.yx\n"
      "mov a0.x, v1.x\n"
      "mad oT3.zw, r0.xyxy, c[a0.x + 4], r0.y\n"
      "m4x4 oPos, v0, c[2 + a0.x]\n"
      "mov oFog.x, c95.w\n"
      "mov oD1, c[7]\n");
  ASSERT_EQ(a.hr, S_OK) << a.errors;
  // In a parameter token the top bit is set, bits 28 to 30 hold the register type and the low bits
  // its number. Destinations keep the write mask in bits 16 to 19, and sources keep two swizzle
  // bits per component from bit 16. So c[a0.x + 4] is 0xA0E42004: type 2, swizzle E4 for .xyzw,
  // 0x2000 for relative addressing, offset 4. In -v7.yx the 0x01000000 is the negation, and the
  // last swizzle letter repeats to give .yxxx.
  const std::vector<DWORD> expected = {
      0xFFFE0101,                                  // vs.1.1
      9, 0xC0010000, 0x90E40000, 0xA0E40000,       // dp4: oPos is rasteriser output 0, mask x
      1, 0x80030000, 0x91010007,                   // mov: -v7.yxxx
      1, 0xB0010000, 0x90000001,                   // mov a0.x (address register, type 3)
      4, 0xE00C0003, 0x80440000, 0xA0E42004, 0x80550000,  // mad with c[a0.x + 4]
      20, 0xC00F0000, 0x90E40000, 0xA0E42002,      // m4x4 with c[a0.x + 2]
      1, 0xC0010001, 0xA0FF005F,                   // oFog is rasteriser output 1
      1, 0xD00F0001, 0xA0E40007,                   // oD1 is attribute output 1
      0x0000FFFF};
  EXPECT_EQ(a.code, expected);
  EXPECT_TRUE(a.constants.empty());
}

TEST(AssembleShader, EveryInstructionHasItsOpcodeAndOperandCount) {
  struct Case {
    const char* text;
    DWORD opcode;
    // Source operands only, without the destination; 0 is used for nop, which has no destination
    // token either.
    size_t sources;
  };
  const Case cases[] = {
      {"mov r1, v0", 1, 1},       {"add r1, v0, c0", 2, 2},      {"sub r1, v0, c0", 3, 2},
      {"mad r1, v0, c0, r0", 4, 3}, {"mul r1, v0, c0", 5, 2},    {"rcp r1, v0.x", 6, 1},
      {"rsq r1, v0.y", 7, 1},     {"dp3 r1, v0, c0", 8, 2},      {"dp4 r1, v0, c0", 9, 2},
      {"min r1, v0, c0", 10, 2},  {"max r1, v0, c0", 11, 2},     {"slt r1, v0, c0", 12, 2},
      {"sge r1, v0, c0", 13, 2},  {"exp r1, v0.w", 14, 1},       {"log r1, v0.z", 15, 1},
      {"lit r1, v0", 16, 1},      {"dst r1, v0, c0", 17, 2},     {"frc r1.xy, v0", 19, 1},
      {"m4x4 r1, v0, c0", 20, 2}, {"m4x3 r1.xyz, v0, c0", 21, 2}, {"m3x4 r1, v0, c0", 22, 2},
      {"m3x3 r1.xyz, v0, c0", 23, 2}, {"m3x2 r1.xy, v0, c0", 24, 2}, {"expp r1, v0.x", 78, 1},
      {"logp r1, v0.x", 79, 1},   {"nop", 0, 0},
  };
  for (const Case& c : cases) {
    // The two leading movs let each line under test pass validation: r0 is initialised for the mad
    // case, and oPos is written in full.
    const Assembled a = Assemble(std::string("vs.1.1\nmov r0, c1\nmov oPos, v0\n") + c.text + "\n");
    ASSERT_EQ(a.hr, S_OK) << c.text << ": " << a.errors;
    // version, two movs (3 tokens each), then the instruction under test, then the end token
    ASSERT_EQ(a.code.size(), 1 + 6 + 1 + (c.sources ? 1 + c.sources : 0) + 1) << c.text;
    // Index 7 follows the version token and the two three-token movs: 1 + 3 + 3.
    EXPECT_EQ(a.code[7], c.opcode) << c.text;
    EXPECT_EQ(a.code.back(), 0x0000FFFFu);
  }
}

// Each def gives one D3DVSD_CONST header and four raw float words, in source order rather than
// register order, so c8 comes before c0. The values cover an f suffix, a bare integer, a negative
// number and a missing leading zero.
TEST(AssembleShader, DefConstantsBecomeDeclarationTokens) {
  const Assembled a = Assemble("vs.1.1\ndef c8, 1.0f, 2.5, -3, .25\ndef c0, 0, 0, 0, 1\nmov oPos, c8\n");
  ASSERT_EQ(a.hr, S_OK) << a.errors;
  const std::vector<DWORD> code = {0xFFFE0101, 1, 0xC00F0000, 0xA0E40008, 0x0000FFFF};
  EXPECT_EQ(a.code, code);  // no def left in the function
  // Declaration words carry a float's bit pattern, so the expected values are copied bitwise
  // instead of being converted to integers.
  auto bits = [](float f) {
    DWORD d;
    memcpy(&d, &f, 4);
    return d;
  };
  const std::vector<DWORD> constants = {D3DVSD_CONST(8, 1), bits(1.0f), bits(2.5f), bits(-3.0f), bits(0.25f),
                                        D3DVSD_CONST(0, 1), 0,          0,          0,           bits(1.0f)};
  EXPECT_EQ(a.constants, constants);
}

// The block comment ends on the line where MOV starts, so removing it must leave that instruction
// intact. Upper-case names must give the same tokens as lower-case ones.
TEST(AssembleShader, CommentsAndCaseDoNotMatter) {
  const Assembled a = Assemble(
      "// leading comment\n"
      "VS.1.1 ; version\n"
      "/* a block comment\n"
      "   over two lines */ MOV oPos, V0 // trailing\n");
  ASSERT_EQ(a.hr, S_OK) << a.errors;
  EXPECT_EQ(a.code, (std::vector<DWORD>{0xFFFE0101, 1, 0xC00F0000, 0x90E40000, 0x0000FFFF}));
}

TEST(AssembleShader, DefinedNamesAreReplacedAsWholeWords) {
  const Assembled a = Assemble(
      "#define TRANSFORM 4\n"
      "#define COLOUR c[1]\n"
      "#define x 7\n"  // a swizzle letter is not a name to replace
      "vs.1.0\n"
      "m4x4 oPos, v0, c[TRANSFORM]\n"
      "mov oD0.x, COLOUR.x\n"
      "#undef COLOUR\n");
  ASSERT_EQ(a.hr, S_OK) << a.errors;
  // c[TRANSFORM] became c[4], giving 0xA0E40004, and COLOUR.x became c[1].x, giving 0xA0000001
  // with the x swizzle untouched. The low byte 00 of the first word is the minor version of
  // vs.1.0.
  EXPECT_EQ(a.code, (std::vector<DWORD>{0xFFFE0100, 20, 0xC00F0000, 0x90E40000, 0xA0E40004, 1, 0xD0010000,
                                         0xA0000001, 0x0000FFFF}));
}

TEST(AssembleShader, ErrorsNameTheirLine) {
  struct Case {
    const char* source;
    const char* expected;  // the "(line): error: ..." text must contain this
  };
  const Case cases[] = {
      {"mov oPos, v0\n", "(1): error: the shader must begin with the version"},
      {"vs.1.1\nmov oPos, v0\nfoo r0, v0\n", "(3): error: unknown instruction 'foo'"},
      {"vs.1.1\nmov oPos, v0\nmov r0, r12\n", "(3): error: temporary register 12 is out of range"},
      {"vs.1.1\nmov oPos, c96\n", "(2): error: constant register 96 is out of range"},
      {"vs.1.1\nmov oPos, v16\n", "(2): error: input register 16 is out of range"},
      {"vs.1.1\nmov oPos, v0\nmov oT8, v0\n", "(3): error: texture output register 8 is out of range"},
      {"vs.1.1\nmov oPos, v0\nadd r0, c0, c1\n", "(3): error: only one constant register"},
      {"vs.1.1\nmov oPos, v0\nadd r0, v0, v1\n", "(3): error: only one input register"},
      {"vs.1.1\nmov oPos, r0\n", "(2): error: r0: read of uninitialized component(s) .xyzw"},
      {"vs.1.1\nmov r0.x, v0\nmov oPos, r0.xxxy\n", "(3): error: r0: read of uninitialized component(s) .y"},
      {"vs.1.1\nmov oPos, v0\nmov v0, c0\n", "(3): error: v0 cannot be written"},
      {"vs.1.1\nmov oPos, v0\nmov c1, v0\n", "(3): error: c1 cannot be written"},
      {"vs.1.1\nmov oPos, c[a0.x]\n", "(2): error: a0 is read before it is written"},
      {"vs.1.1\nmov oPos, v0\nadd r0, oPos, v0\n", "(3): error: oPos is an output and cannot be read"},
      {"vs.1.1\nmov oPos, v0\nmov r0.yx, v0\n", "(3): error: invalid write mask '.yx'"},
      {"vs.1.1\nmov oPos, v0\nmov r0, v0.xq\n", "(3): error: invalid swizzle '.xq'"},
      {"vs.1.1\nmov oPos, v0\nmov a0.y, v0\n", "(3): error: a0 can only be written by mov"},
      {"vs.1.1\nmov oPos, v0\nadd r0, v0, a0\n", "(3): error: a0 can only be read as the index"},
      {"vs.1.1\nmov oPos, v0\nmov r0, c[a1.x]\n", "(3): error: relative addressing must use a0.x"},
      {"vs.1.1\nmov oPos, v0\nm4x4 r0, v0, c93\n", "(3): error: matrix rows c93 onwards run past c95"},
      {"vs.1.1\nmov r0, v0\nmov oPos, v0\nm4x4 r0, r0, c0\n", "(4): error: m4x4: destination cannot be one"},
      {"vs.1.1\nmov oPos, v0\nfrc r0, v0\n", "(3): error: frc can only write the x and y components"},
      {"vs.1.1\nmov oPos, v0\ndef c0, 1, 2, 3, 4\n", "(3): error: def must come before all other instructions"},
      {"vs.1.1\ndef c0, 1, 2, x, 4\nmov oPos, v0\n", "(2): error: invalid value 'x' in def"},
      {"vs.1.1\nmov oPos, v0\nmad r0, v0, c0\n", "(3): error: mad takes 4 operand(s)"},
      {"vs.1.1\nmov r0, v0\n", "error: oPos must be written in all four components"},
      {"vs.1.1\nmov oPos.xyz, v0\n", "error: oPos must be written in all four components"},
      {"vs.1.1\nmov oPos, v0\nvs.1.1\n", "(3): error: the version instruction can appear only once"},
      {"vs.1.1 /* a\n b */\nmov oPos, v0\nmov r0, r5\n", "(4): error: r5: read of uninitialized"},
      {"vs.1.0\nmov oPos, v0\nmov a0.x, v0.x\n", "(3): error: vs.1.0 has no address register"},
      {"#include \"common.vsh\"\nvs.1.1\nmov oPos, v0\n", "(1): error: unsupported directive '#include'"},
      {"vs.1.1\n#define SCALE(v) v\nmov oPos, v0\n", "(2): error: macros with parameters are not supported"},
      {"vs.1.1\n#define A B\n#define B A\nmov oPos, A\n", "(4): error: invalid register"},
      // Once grew eightfold per round, for sixteen rounds.
      {"vs.1.1\n#define r r r r r r r r r\nmov oPos, r\n", "(3): error: the #define names expand the statement"},
  };
  for (const Case& c : cases) {
    const Assembled a = Assemble(c.source);
    EXPECT_EQ(a.hr, D3DXERR_INVALIDDATA) << c.source;
    EXPECT_TRUE(a.code.empty()) << c.source;
    // A substring search lets a source produce further errors without failing its case.
    EXPECT_NE(a.errors.find(c.expected), std::string::npos) << c.source << "\ngot: " << a.errors;
  }
}

TEST(AssembleShader, ReportsEveryFailingLine) {
  const Assembled a = Assemble("vs.1.1\nfoo\nmov oPos, v0\nbar r0\n");
  EXPECT_EQ(a.hr, D3DXERR_INVALIDDATA);
  EXPECT_NE(a.errors.find("(2): error"), std::string::npos) << a.errors;
  EXPECT_NE(a.errors.find("(4): error"), std::string::npos) << a.errors;
}

// The flag lifts the uninitialised-read check on r0, but an unknown instruction has no opcode to
// emit and still fails. The five tokens are the version, three for mov and the end token.
TEST(AssembleShader, SkipValidationAcceptsWhatOnlyTheChecksRefuse) {
  EXPECT_EQ(Assemble("vs.1.1\nmov oPos, r0\n", D3DXASM_SKIPVALIDATION).hr, S_OK);
  EXPECT_EQ(Assemble("vs.1.1\nmov oPos, r0\n", D3DXASM_SKIPVALIDATION).code.size(), 5u);
  EXPECT_EQ(Assemble("vs.1.1\nfoo r0\n", D3DXASM_SKIPVALIDATION).hr, D3DXERR_INVALIDDATA);
}

TEST(AssembleShader, SourceFilesAssembleAsTheirTextDoes) {
  const std::string source = "vs.1.1\nmov oPos, v0\n";
  const std::string vshPath = ScratchPath("from_disk.vsh");
  // Binary mode keeps each newline as one byte, so the file holds exactly the bytes of the string.
  FILE* file = fopen(vshPath.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fwrite(source.data(), 1, source.size(), file);
  fclose(file);
  ID3DXBuffer* code = nullptr;
  ASSERT_EQ(D3DXAssembleShaderFromFileA(vshPath.c_str(), 0, nullptr, &code, nullptr), S_OK);
  const DWORD* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
  EXPECT_EQ(std::vector<DWORD>(tokens, tokens + code->GetBufferSize() / 4), Assemble(source).code);
  code->Release();
  // The pointer still holds the address of the buffer released above, so the null check that
  // follows shows that a failed call clears it.
  EXPECT_EQ(D3DXAssembleShaderFromFileA("no_such_file.vsh", 0, nullptr, &code, nullptr), D3DXERR_INVALIDDATA);
  EXPECT_EQ(code, nullptr);
  remove(vshPath.c_str());
}

TEST(AssembleShader, ArgumentsAndBuffers) {
  // A non-null dummy value, so that finding null afterwards proves the refused call wrote to the
  // pointer.
  ID3DXBuffer* code = reinterpret_cast<ID3DXBuffer*>(1);
  EXPECT_EQ(D3DXAssembleShader(nullptr, 4, 0, nullptr, &code, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(code, nullptr);
  EXPECT_EQ(D3DXAssembleShader("vs.1.1", 6, 0, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  // A length that counts the terminating zero, and a buffer without one, both assemble.
  const char text[] = "vs.1.1\nmov oPos, v0";
  EXPECT_EQ(D3DXAssembleShader(text, sizeof(text), 0, nullptr, &code, nullptr), S_OK);
  EXPECT_EQ(code->GetBufferSize(), 5u * 4);
  ID3DXBuffer* same = nullptr;
  // QueryInterface returns the same object with one more reference, hence the counts of 1 and then
  // 0 from the two Release calls below.
  EXPECT_EQ(code->QueryInterface(IID_ID3DXBuffer, reinterpret_cast<void**>(&same)), S_OK);
  EXPECT_EQ(same, code);
  EXPECT_EQ(same->Release(), 1u);
  EXPECT_EQ(code->Release(), 0u);
  EXPECT_EQ(D3DXAssembleShader(text, sizeof(text) - 1, 0, nullptr, &code, nullptr), S_OK);
  code->Release();
}

// Sources cut and spliced at random: the assembler answers with code or errors, never reads
// beyond the text it was given (the sanitizers check), and code always ends with the end token.
TEST(AssembleShader, DamagedSourcesAreRefusedOrAssembledSafely) {
  const std::string source =
      "vs.1.1\ndef c9, 1, 2, 3, 4\nmov a0.x, v1.x\nm4x4 oPos, v0, c[a0.x + 4]\nmad oD0, v5, c0.xyzw, -c1.y\n"
      "// comment\nlit r0, v2 ; comment\nexpp oT0, r0.w\n/* block */ mov oFog.x, c2.z\n";
  const char alphabet[] = "vrcaoPDTxyzw0123456789.,[]+-; /*\n";
  // The fixed seed makes each run produce the same 2000 texts, so a failure can be repeated. The
  // multiplication wraps modulo 2^32, which is defined for unsigned values.
  uint32_t seed = 11;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 2000; ++round) {
    std::string text = source;
    for (int edits = 1 + int(next() % 3); edits > 0; --edits) {
      // The modulo needs a non-empty text, which is why an edit that erases everything puts one
      // character back.
      const size_t at = next() % text.size();
      // The subtraction leaves out the alphabet's own terminating zero, so edits insert only the
      // listed characters.
      if (next() & 1) text[at] = alphabet[next() % (sizeof(alphabet) - 1)];
      else text.erase(at, next() % 6);
      if (text.empty()) text = "v";
    }
    // A std::string keeps a zero behind its last character, which would hide a read one past the
    // end; the vector holds only the text.
    std::vector<char> exact(text.begin(), text.end());  // no terminating zero after the text
    ID3DXBuffer *code = nullptr, *errors = nullptr;
    const HRESULT hr = D3DXAssembleShader(exact.data(), UINT(exact.size()), 0, nullptr, &code, &errors);
    if (SUCCEEDED(hr)) {
      ASSERT_NE(code, nullptr);
      const DWORD* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
      EXPECT_EQ(tokens[code->GetBufferSize() / 4 - 1], 0x0000FFFFu) << text;
      code->Release();
    } else {
      // A refusal must come with an explanation and without a partial token stream.
      EXPECT_EQ(code, nullptr);
      ASSERT_NE(errors, nullptr) << text;
      errors->Release();
    }
  }
}

}  // namespace
