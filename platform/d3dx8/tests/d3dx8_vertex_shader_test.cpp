// vs.1.1 shaders assembled by D3DXAssembleShader, translated to GLSL and run on the GPU (Mesa,
// headless through EGL) with transform feedback: each instruction's result is compared with the
// value Direct3D 8's definition of it gives.
#include <gtest/gtest.h>

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "d3d8_shader_translate.h"
#include "d3dx8.h"

namespace {

// ---- A headless GL context ---------------------------------------------------------------------

class GlContext {
 public:
  // Each early return leaves ok_ false, and the fixture then skips its tests instead of failing
  // them. The GL calls below need a current context, so they come only after eglMakeCurrent has
  // succeeded.
  GlContext() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return;
    display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) return;
    // EGL binds OpenGL ES by default, so desktop GL has to be chosen before eglCreateContext; the
    // core profile attributes below apply to that API.
    eglBindAPI(EGL_OPENGL_API);
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // No config is given because the context is never used with an EGL surface.
    context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    ok_ = context_ != EGL_NO_CONTEXT && eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
    if (!ok_) return;
    // Without a surface there is no default framebuffer; draws need a complete one, which an
    // attachment-less framebuffer with a default size is.
    glGenFramebuffers(1, &framebuffer_);
    // Nothing in these tests binds another framebuffer, so this one serves every draw made with
    // the context.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferParameteri(GL_FRAMEBUFFER, GL_FRAMEBUFFER_DEFAULT_WIDTH, 1);
    glFramebufferParameteri(GL_FRAMEBUFFER, GL_FRAMEBUFFER_DEFAULT_HEIGHT, 1);
  }
  // The framebuffer goes first, while the context is still current, since GL calls need one. If
  // the context was created but could not be made current, framebuffer_ is still 0 and only the
  // context is destroyed.
  ~GlContext() {
    if (context_ != EGL_NO_CONTEXT) {
      if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display_, context_);
    }
    // The display is not terminated: that would unload Mesa's driver before the leak checker
    // runs, and the driver's own allocations could no longer be told from ours.
  }
  bool ok() const { return ok_; }

 private:
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  GLuint framebuffer_ = 0;
  bool ok_ = false;
};

// ---- Running one vertex through a shader -------------------------------------------------------

struct Vec {
  float x, y, z, w;
};

// Filled straight from the transform feedback buffer, so the member order and sizes must match
// kVaryings: eleven vectors of four floats and then one float, 45 floats or 180 bytes without
// padding. A member added here needs its varying at the same place there.
struct Outputs {
  Vec position, d0, d1, t[8];
  float fog;
};

// What one run feeds to a shader. The int of each pair serves both as the register number in the
// declaration and as the GL attribute location.
struct Inputs {
  std::vector<std::pair<int, Vec>> registers;  // declared input registers and their values
  // Constants a test does not set are zero, and some expectations depend on that.
  Vec constants[96] = {};
};

// The order is the order in which GL writes the values, and so the order of the members of
// Outputs. Linking fails if the translated shader lacks one of these names, so they are also a
// contract with the translator.
constexpr const char* kVaryings[] = {"gl_Position", "vs_oD0", "vs_oD1", "vs_oT0", "vs_oT1", "vs_oT2", "vs_oT3",
                                     "vs_oT4",      "vs_oT5", "vs_oT6", "vs_oT7", "vs_oFog"};

// All tests of the suite share one context, made before the first and deleted after the last. It
// stays current in between, which is what lets Execute call GL without any setup of its own.
class VertexShaderRun : public testing::Test {
 protected:
  static void SetUpTestSuite() { context_ = new GlContext; }
  static void TearDownTestSuite() {
    delete context_;
    context_ = nullptr;
  }
  void SetUp() override {
    if (!context_->ok()) GTEST_SKIP() << "no headless OpenGL 4.5 context";
  }

  // Assembles `source`, declares each input as FLOAT4 (plus the assembler's def constants),
  // translates, and runs one vertex.
  Outputs Run(const std::string& source, const Inputs& inputs) {
    // Zeroed because it is also what a failed assembly or translation returns. The failure is
    // already recorded by then, and the caller's comparisons may add more to it.
    Outputs out{};
    ID3DXBuffer *code = nullptr, *constants = nullptr, *errors = nullptr;
    const HRESULT hr = D3DXAssembleShader(source.data(), UINT(source.size()), 0, &constants, &code, &errors);
    // ADD_FAILURE is used with a return because the fatal ASSERT macros only work in functions
    // that return void.
    if (FAILED(hr)) {
      ADD_FAILURE() << "assembly failed: " << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
      if (errors) errors->Release();
      return out;
    }
    std::vector<DWORD> declaration = {D3DVSD_STREAM(0)};
    for (const auto& [reg, value] : inputs.registers) declaration.push_back(D3DVSD_REG(DWORD(reg), D3DVSDT_FLOAT4));
    // A copy, so that def values can replace the caller's constants: with 9s in c10 and a def for
    // c10, the shader gets the def.
    Inputs loaded = inputs;
    if (constants) {
      // The declaration carries the def constants; the device loads them into c[] when the
      // shader is set, which is done here by hand.
      const DWORD* p = static_cast<const DWORD*>(constants->GetBufferPointer());
      const size_t count = constants->GetBufferSize() / 4;
      declaration.insert(declaration.end(), p, p + count);
      // Each def takes five DWORDs, a token with the register number and then the bits of four
      // floats. With count 10 the loop stops at i = 0 and 5; the test on i + 4 keeps a group that
      // is not complete from being read.
      for (size_t i = 0; i + 4 < count; i += 5) memcpy(&loaded.constants[p[i] & D3DVSD_CONSTADDRESSMASK], p + i + 1, 16);
      constants->Release();
    }
    // The end token has to follow the def constants, as the translator reads the declaration up to
    // it.
    declaration.push_back(D3DVSD_END());
    const d3d8::VertexShaderTranslation translation =
        d3d8::TranslateVertexShader(declaration.data(), static_cast<const DWORD*>(code->GetBufferPointer()));
    code->Release();
    if (!translation.ok) {
      ADD_FAILURE() << "translation failed: " << translation.message;
      return out;
    }
    Execute(translation.glsl, loaded, &out);
    return out;
  }

  // Also called directly by the test with a hand-made token stream, which has no source for Run to
  // assemble. If the GLSL does not compile, *out keeps the values the caller gave it.
  static void Execute(const std::string& glsl, const Inputs& inputs, Outputs* out) {
    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    const char* text = glsl.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (!status) {
      char log[4096];
      glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
      ADD_FAILURE() << "GLSL does not compile:\n" << log << "\n" << glsl;
      glDeleteShader(shader);
      return;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    // The list of captured varyings takes effect at link time, so it must be set before
    // glLinkProgram. Interleaved mode puts all of them one after another in a single buffer, which
    // is the layout of Outputs.
    glTransformFeedbackVaryings(program, GLsizei(std::size(kVaryings)), kVaryings, GL_INTERLEAVED_ATTRIBS);
    glLinkProgram(program);
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    EXPECT_TRUE(status) << glsl;
    glUseProgram(program);
    // glUniform works on the program in use, hence after glUseProgram. The 96 vectors are read as
    // consecutive floats from the first x. A shader that uses no constants may have no active c;
    // the location is then -1 and GL ignores the call.
    glUniform4fv(glGetUniformLocation(program, "c"), 96, &inputs.constants[0].x);

    GLuint vao = 0, feedback = 0;
    glGenVertexArrays(1, &vao);
    // The core profile refuses to draw without a vertex array object, even an empty one.
    glBindVertexArray(vao);
    // No attribute array is enabled, so the vertex takes these current values. They belong to the
    // context and not to the vertex array object, so they remain set after the run.
    for (const auto& [reg, v] : inputs.registers) glVertexAttrib4f(GLuint(reg), v.x, v.y, v.z, v.w);
    glGenBuffers(1, &feedback);
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, feedback);
    // Room for exactly one captured vertex, which is all that one point produces.
    glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, sizeof(Outputs), nullptr, GL_STATIC_READ);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, feedback);
    // Primitives are dropped after the capture, so the program needs no fragment shader.
    glEnable(GL_RASTERIZER_DISCARD);
    // The primitive mode has to agree with that of the draw call. The buffer may only be read
    // after glEndTransformFeedback.
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, 0, 1);
    glEndTransformFeedback();
    glDisable(GL_RASTERIZER_DISCARD);
    // This waits until the GPU has written the buffer, so no fence or glFinish is needed.
    glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, sizeof(Outputs), out);
    // GL keeps an error until it is asked for, so this one check covers the calls above it as
    // well.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDeleteBuffers(1, &feedback);
    glDeleteVertexArrays(1, &vao);
    // The program is still in use here, so GL only marks it for deletion and frees it when another
    // program replaces it. The attached shader is released along with it.
    glDeleteProgram(program);
    glDeleteShader(shader);
  }

  static GlContext* context_;
};

GlContext* VertexShaderRun::context_ = nullptr;

// The tolerance is 1e-4 for values up to 1 and relative above that: for an expected 30.875 it is
// about 0.0031.
void ExpectVec(const Vec& got, const Vec& want, const std::string& what) {
  const float g[4] = {got.x, got.y, got.z, got.w}, w[4] = {want.x, want.y, want.z, want.w};
  for (int i = 0; i < 4; ++i) {
    // Infinities are compared exactly because the difference of two equal infinities is NaN, which
    // no tolerance accepts.
    if (isinf(w[i])) EXPECT_EQ(g[i], w[i]) << what << " component " << i;
    else EXPECT_NEAR(g[i], w[i], 1e-4f * fmaxf(1.0f, fabsf(w[i]))) << what << " component " << i;
  }
}

// ---- Instructions ------------------------------------------------------------------------------

// Every case runs with v1 = (1.25, -0.25, 3, 0.5), v2 = (2, 4, -1, 8), c0 = (0, 0, 0, 0),
// c1 = (2, 0.5, 10, -3), c2 = (4, 8, 0, 2.5) and the rows c4..c7 of a matrix, after
// "mov oPos, v1" and "mov r0, v2"; the result is read from oT0 (which is not clamped).
TEST_F(VertexShaderRun, EachInstructionComputesWhatDirect3DDefines) {
  // The code may hold more than one instruction, separated by newlines, as the frc case does.
  struct Case {
    const char* code;
    Vec expected;
  };
  const float inf = INFINITY;
  // Some values worked out: dp3 is 2.5 - 0.125 + 30 = 32.375, and dp4 adds 0.5 * -3 for 30.875.
  // expp of 2.5 gives 2^2, the fraction 0.5 and 2^2.5. logp of 10 = 1.25 * 2^3 gives 3, 1.25 and
  // log2(10). lit with c9 gives 0.8^2 = 0.64. The first row of m4x4 gives 1.25 * 1 + 0.5 * 0.5 =
  // 1.5. Macros with fewer rows leave the other components at their defaults.
  const Case cases[] = {
      {"mov oT0, -c1.yxwz", {-0.5f, -2, 3, -10}},
      {"mov oT0, c1.y", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"mov oT0, c1.xy", {2, 0.5f, 0.5f, 0.5f}},  // a short swizzle repeats its last letter
      {"mov oT0.xz, v1", {1.25f, 0, 3, 1}},       // unwritten components keep (0, 0, 0, 1)
      {"add oT0, v1, c1", {3.25f, 0.25f, 13, -2.5f}},
      {"sub oT0, v1, c1", {-0.75f, -0.75f, -7, 3.5f}},
      {"mul oT0, v1, c1", {2.5f, -0.125f, 30, -1.5f}},
      {"mad oT0, v1, c1, r0", {4.5f, 3.875f, 29, 6.5f}},
      {"rcp oT0, c1.x", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"rcp oT0, c1", {-1.0f / 3, -1.0f / 3, -1.0f / 3, -1.0f / 3}},  // no swizzle: w
      {"rcp oT0, c0.x", {inf, inf, inf, inf}},
      {"rsq oT0, c2.x", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"rsq oT0, -c2.x", {0.5f, 0.5f, 0.5f, 0.5f}},  // of the absolute value
      {"rsq oT0, c0.y", {inf, inf, inf, inf}},
      {"dp3 oT0, v1, c1", {32.375f, 32.375f, 32.375f, 32.375f}},
      {"dp4 oT0, v1, c1", {30.875f, 30.875f, 30.875f, 30.875f}},
      {"min oT0, v1, c1", {1.25f, -0.25f, 3, -3}},
      {"max oT0, v1, c1", {2, 0.5f, 10, 0.5f}},
      {"slt oT0, v1, c1", {1, 1, 1, 0}},
      {"sge oT0, v1, c1.xxzw", {0, 0, 0, 1}},
      {"exp oT0, c1.w", {0.125f, 0.125f, 0.125f, 0.125f}},
      {"log oT0, c2.y", {3, 3, 3, 3}},
      {"log oT0, -c2.y", {3, 3, 3, 3}},
      {"log oT0, c0.x", {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX}},
      {"expp oT0, c2.w", {4, 0.5f, 5.656854f, 1}},
      {"logp oT0, c1.z", {3, 1.25f, 3.321928f, 1}},
      {"lit oT0, c9", {1, 0.5f, 0.64f, 1}},        // c9 = (0.5, 0.8, 0, 2)
      {"lit oT0, -c9.xyzw", {1, 0, 0, 1}},         // N.L <= 0: no diffuse, no specular
      {"lit oT0, c9.xzzw", {1, 0.5f, 0, 1}},       // N.H <= 0: no specular
      {"lit oT0, c10", {1, 0.5f, powf(1.25f, 127.9961f), 1}},  // the power is clamped to 127.9961
      {"dst oT0, v2, c2", {1, 32, -1, 2.5f}},
      {"mov oT0, v1\nfrc oT0.xy, v1", {0.25f, 0.75f, 3, 0.5f}},  // frc touches x and y only
      {"m4x4 oT0, v1, c4", {1.5f, 11.25f, -1, 1.25f}},
      {"m4x3 oT0, v1, c4", {1.5f, 11.25f, -1, 1}},
      {"m3x4 oT0, v1, c4", {1.25f, 11.25f, -1.5f, 0.75f}},
      {"m3x3 oT0, v1, c4", {1.25f, 11.25f, -1.5f, 1}},
      {"m3x2 oT0, v1, c4", {1.25f, 11.25f, 0, 1}},
      {"nop\nmov oT0, v1", {1.25f, -0.25f, 3, 0.5f}},
  };
  Inputs inputs;
  inputs.registers = {{1, {1.25f, -0.25f, 3, 0.5f}}, {2, {2, 4, -1, 8}}};
  inputs.constants[1] = {2, 0.5f, 10, -3};
  inputs.constants[2] = {4, 8, 0, 2.5f};
  // Each constant is one row, and the macros take the dot product of v1 with each in turn. The m3
  // forms leave out w, so c4 gives 1.25 there and not 1.5.
  inputs.constants[4] = {1, 0, 0, 0.5f};
  inputs.constants[5] = {2, 1, 3, 0};
  inputs.constants[6] = {0, 0, -0.5f, 1};
  inputs.constants[7] = {1, 2, 0, 1};
  inputs.constants[9] = {0.5f, 0.8f, 0, 2};
  // The exponent 200 lies above the limit, so an unclamped power would give a visibly different
  // result.
  inputs.constants[10] = {0.5f, 1.25f, 0, 200};
  for (const Case& c : cases) {
    // The copy of v2 in r0 is the third operand of mad: x is 1.25 * 2 + 2 = 4.5.
    const std::string source = std::string("vs.1.1\nmov oPos, v1\nmov r0, v2\n") + c.code + "\n";
    const Outputs out = Run(source, inputs);
    ExpectVec(out.t[0], c.expected, c.code);
  }
}

TEST_F(VertexShaderRun, AddressRegisterRoundsToNearestAndOutOfRangeReadsZero) {
  Inputs inputs;
  inputs.registers = {{0, {0, 0, 0, 1}}, {1, {0, 0, 0, 0}}};
  // The x of each constant is its own number, so the value read back names the register that was
  // addressed.
  for (int i = 0; i < 96; ++i) inputs.constants[i] = {float(i), float(i) + 0.5f, 0, 1};
  struct Case {
    float index;  // written to v1.x, then mov a0.x, v1.x
    int offset;
    float expected;  // x of the constant read (its number), or 0 when out of range
  };
  // The fractions tell rounding from its alternatives: 2.6 + 10 must read c13, where truncation
  // would read c12, and -1.4 + 10 must read c9, where rounding down would read c8. 1 + 95 is one
  // past the last register and reads 0.
  const Case cases[] = {{2.4f, 10, 12},  {2.6f, 10, 13}, {-1.4f, 10, 9}, {-1.6f, 10, 8},
                        {0.0f, 95, 95},  {1.0f, 95, 0},  {-1.0f, 0, 0},  {40.0f, 0, 40}};
  for (const Case& c : cases) {
    // The index is the position in the list, not the register number; it reaches v1 because v1 is
    // the second entry.
    inputs.registers[1].second = {c.index, 0, 0, 0};
    const std::string source = "vs.1.1\nmov oPos, v0\nmov a0.x, v1.x\nmov oT0, c[a0.x + " +
                               std::to_string(c.offset) + "]\n";
    const Outputs out = Run(source, inputs);
    // Exact comparison works because small whole numbers have exact float values.
    EXPECT_EQ(out.t[0].x, c.expected) << "a0 from " << c.index << " + " << c.offset;
  }
  // The matrix macros step through the rows from the relative base.
  inputs.registers[1].second = {3, 0, 0, 0};
  // a0 is 3, so the rows start at c4. v0 is (0, 0, 0, 1), which reduces each dot product to the w
  // of its row.
  const Outputs out = Run("vs.1.1\nmov oPos, v0\nmov a0.x, v1.x\nm4x4 oT0, v0, c[a0.x + 1]\n", inputs);
  ExpectVec(out.t[0], {1, 1, 1, 1}, "m4x4 with c[a0.x + 1]");  // w of rows c4..c7
}

TEST_F(VertexShaderRun, DefConstantsReachTheShaderThroughItsDeclaration) {
  Inputs inputs;
  inputs.registers = {{0, {0, 0, 0, 1}}, {1, {1, 0, 0, 0}}};
  // These 9s must not show up in either result; the def has to replace them.
  inputs.constants[10] = {9, 9, 9, 9};
  const Outputs direct = Run("vs.1.1\ndef c10, 1, 2.5, -3, 0.25\nmov oPos, v0\nmov oT0, c10\n", inputs);
  ExpectVec(direct.t[0], {1, 2.5f, -3, 0.25f}, "def read directly");
  // With v1.x = 1 the address is 1 + 9 = 10, so the same def is reached through an index known
  // only at run time.
  const Outputs relative =
      Run("vs.1.1\ndef c10, 1, 2.5, -3, 0.25\nmov oPos, v0\nmov a0.x, v1.x\nmov oT0, c[a0.x + 9]\n", inputs);
  ExpectVec(relative.t[0], {1, 2.5f, -3, 0.25f}, "def read through a0");
}

TEST_F(VertexShaderRun, DefTokensInTheFunctionWinOverTheConstantRegisters) {
  // A hand-made token stream may keep def in the function: those values are the shader's own.
  auto bits = [](float f) {
    DWORD d;
    memcpy(&d, &f, 4);
    return d;
  };
  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT4), D3DVSD_REG(1, D3DVSDT_FLOAT4),
                               D3DVSD_END()};
  // c11 holds infinities and a NaN because GLSL has no literals for them, so the translator cannot
  // simply print such values as decimals.
  const DWORD function[] = {0xFFFE0101, D3DSIO_DEF, 0xA00F000A, bits(1), bits(2.5f), bits(-3), bits(0.25f),
                            D3DSIO_DEF, 0xA00F000B, bits(INFINITY), bits(-INFINITY), bits(NAN), bits(1),
                            1, 0xE00F0002, 0xA0E4000B,               // mov oT2, c11
                            1, 0xC00F0000, 0x90E40000,               // mov oPos, v0
                            1, 0xB0010000, 0x90000001,               // mov a0.x, v1.x
                            1, 0xE00F0000, 0xA0E4000A,               // mov oT0, c10
                            1, 0xE00F0001, 0xA0E42009,               // mov oT1, c[a0.x + 9]
                            0x0000FFFF};
  const d3d8::VertexShaderTranslation translation = d3d8::TranslateVertexShader(declaration, function);
  ASSERT_TRUE(translation.ok) << translation.message;
  Inputs inputs;
  inputs.registers = {{0, {0, 0, 0, 1}}, {1, {1, 0, 0, 0}}};
  // Execute uploads these 9s unchanged, without the def loading that Run does. If the shader read
  // c10 from the uniform, directly or through a0, the checks below would see 9.
  inputs.constants[10] = {9, 9, 9, 9};
  Outputs out{};
  Execute(translation.glsl, inputs, &out);
  ExpectVec(out.t[0], {1, 2.5f, -3, 0.25f}, "def read directly");
  ExpectVec(out.t[1], {1, 2.5f, -3, 0.25f}, "def read through a0");
  EXPECT_EQ(out.t[2].x, INFINITY);
  EXPECT_EQ(out.t[2].y, -INFINITY);
  // NaN is not equal even to itself, so it needs isnan.
  EXPECT_TRUE(isnan(out.t[2].z));
}

TEST_F(VertexShaderRun, OutputsFollowTheDeviceInterface) {
  Inputs inputs;
  inputs.registers = {{0, {0.5f, -0.25f, 0.75f, 2}}};
  // Two components lie outside 0 to 1, so the clamp of oD0 shows: 2 becomes 1 and -1 becomes 0.
  inputs.constants[3] = {2, -1, 0.5f, 1};
  inputs.constants[4] = {0.25f, 3, -7, 9};
  // c20 to c23 are zero, so m4x4 first writes a zero position and the mov after it has to win. c4
  // goes to oT7 whole, which shows that texture coordinates keep values such as -7 and 9.
  const Outputs colours =
      Run("vs.1.1\nm4x4 oPos, v0, c20\nmov oPos, v0\nmov oD0, c3\nmov oFog.x, c4.x\nmov oT7, c4\n", inputs);
  ExpectVec(colours.position, {0.5f, -0.25f, 0.75f, 2}, "oPos unchanged");
  ExpectVec(colours.d0, {1, 0, 0.5f, 1}, "oD0 clamped");
  ExpectVec(colours.d1, {0, 0, 0, 0}, "oD1 unwritten");
  ExpectVec(colours.t[7], {0.25f, 3, -7, 9}, "oT7 not clamped");
  ExpectVec(colours.t[1], {0, 0, 0, 1}, "oT1 unwritten");
  EXPECT_FLOAT_EQ(colours.fog, 0.25f);

  // v5 is not among the declared inputs, and neither oD0 nor oFog is written, so this run shows
  // the defaults of all three.
  const Outputs defaults = Run("vs.1.1\nmov oPos, v0\nmov oT0, v5\n", inputs);
  ExpectVec(defaults.d0, {1, 1, 1, 1}, "oD0 unwritten");
  EXPECT_FLOAT_EQ(defaults.fog, 1.0f);
  ExpectVec(defaults.t[0], {0, 0, 0, 1}, "undeclared input");
}

// The landscape's own shaders, with the declarations they are made with, run as far as a
// finite position: the path from their source text to a GL program works end to end.
TEST_F(VertexShaderRun, TheSceneShadersAssembleTranslateAndRun) {
  // The registers are the inputs to declare for the shader in that file; a shader that starts to
  // read another input needs it added here.
  struct Case {
    const char* file;
    std::vector<int> registers;
  };
  const Case cases[] = {{"BillBoard.vsh", {0, 3, 5, 7, 8}},
                        {"WaterFall.vsh", {0, 3, 5, 7, 8}},
                        {"River.vsh", {0, 3, 5, 7}},
                        {"grass.vsh", {0, 7}}};
  for (const Case& c : cases) {
    const std::string path = std::string(BRENNMOOR_SOURCE_DIR) + "/resources/shaders/" + c.file;
    FILE* file = fopen(path.c_str(), "rb");
    // A missing file counts as a failure, but the remaining shaders are still tried.
    if (!file) {
      ADD_FAILURE() << "missing " << path;
      continue;
    }
    std::string source;
    char chunk[4096];
    // fread returns 0 at the end of the file; the last, shorter chunk is appended with its real
    // length.
    for (size_t n; (n = fread(chunk, 1, sizeof(chunk), file)) > 0;) source.append(chunk, n);
    fclose(file);
    Inputs inputs;
    for (int reg : c.registers) inputs.registers.push_back({reg, {0.5f, 0.25f, 0.125f, 1}});
    // The x values run from 0 to 0.6 and repeat every seven registers, so neighbouring constants
    // differ.
    for (int i = 0; i < 96; ++i) inputs.constants[i] = {0.1f * float(i % 7), 0.5f, 1, 2};
    const Outputs out = Run(source, inputs);
    EXPECT_TRUE(isfinite(out.position.x) && isfinite(out.position.w)) << c.file;
  }
}

// ---- Refused token streams ---------------------------------------------------------------------

TEST(TranslateVertexShader, RefusesMalformedTokens) {
  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
  const DWORD good[] = {0xFFFE0101, 1, 0xC00F0000, 0x90E40000, 0x0000FFFF};
  // The plain stream must be accepted first; otherwise the refusals below could have some other
  // cause than the defect each one names.
  EXPECT_TRUE(d3d8::TranslateVertexShader(declaration, good).ok);
  struct Case {
    const char* what;
    std::vector<DWORD> declaration, function;
    // One limit for both streams. A case with 64 allows more tokens than its vectors hold, so each
    // of its streams needs an end token or a defect that stops the reading in time. The cases
    // about missing ends pass the exact length of the stream that is cut short.
    size_t maxTokens;
  };
  const std::vector<DWORD> decl(std::begin(declaration), std::end(declaration));
  // The numbers sit just past the limits: r12 follows r11, c96 follows c95, and D3DVSD_CONST(95,
  // 2) would fill c95 and c96. D3DVSD_CONST(0, 1) announces four values, but only two follow
  // before the limit.
  const Case cases[] = {
      {"pixel shader version", decl, {0xFFFF0101, 0x0000FFFF}, 64},
      {"vs.2.0", decl, {0xFFFE0200, 0x0000FFFF}, 64},
      {"tex is no vertex instruction", decl, {0xFFFE0101, 66, 0x800F0000, 0x0000FFFF}, 64},
      {"parameter without bit 31", decl, {0xFFFE0101, 1, 0x400F0000, 0x90E40000, 0x0000FFFF}, 64},
      {"write to an input", decl, {0xFFFE0101, 1, 0x900F0000, 0x90E40000, 0x0000FFFF}, 64},
      {"temporary r12", decl, {0xFFFE0101, 1, 0x800F000C, 0x90E40000, 0x0000FFFF}, 64},
      {"constant c96", decl, {0xFFFE0101, 1, 0xC00F0000, 0xA0E40060, 0x0000FFFF}, 64},
      {"no end token", decl, {0xFFFE0101, 1, 0xC00F0000, 0x90E40000}, 4},
      {"instruction cut short", decl, {0xFFFE0101, 1, 0xC00F0000}, 3},
      {"declaration without end", {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3)}, {good, good + 5}, 2},
      {"declaration register 16", {D3DVSD_REG(16, D3DVSDT_FLOAT3), D3DVSD_END()}, {good, good + 5}, 64},
      {"declaration constants past c95", {D3DVSD_CONST(95, 2), 0, 0, 0, 0, 0, 0, 0, 0, D3DVSD_END()},
       {good, good + 5}, 64},
      {"declaration cut inside constants", {D3DVSD_CONST(0, 1), 0, 0}, {good, good + 5}, 3},
  };
  for (const Case& c : cases) {
    const d3d8::VertexShaderTranslation t =
        d3d8::TranslateVertexShader(c.declaration.data(), c.function.data(), c.maxTokens);
    EXPECT_FALSE(t.ok) << c.what;
    EXPECT_FALSE(t.message.empty()) << c.what;
  }
}

// Random token streams, with and without the right version token: translation either succeeds
// or says why, and never reads past maxTokens (the sanitizers check).
TEST(TranslateVertexShader, RandomTokensAreReadWithinTheirBounds) {
  // The fixed seed gives the same streams on every run, so a failing round can be repeated.
  uint32_t seed = 3;
  // A linear congruential generator; the unsigned arithmetic wraps modulo 2^32 by definition.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const DWORD opcodes[] = {0, 1, 2, 4, 9, 16, 19, 20, 24, 78, 81, 0xFFFE, 0x0000FFFF};
  for (int round = 0; round < 3000; ++round) {
    const size_t length = 1 + next() % 24;
    // The vectors have exactly the length of their streams, so a read past the end leaves the
    // allocation, where the address sanitizer can notice it.
    std::vector<DWORD> declaration(1 + next() % 6), function(length);
    // Mixes register tokens with arbitrary ones. The register goes up to 19, so some lie past the
    // last valid one, 15.
    for (DWORD& d : declaration) d = (next() & 1) ? D3DVSD_REG(next() % 20, next() % 8) : next();
    // Tokens that are not opcodes get bit 31, without which a parameter is refused at once. This
    // lets more streams get past their first instruction.
    for (DWORD& f : function) f = (next() % 3 == 0) ? opcodes[next() % std::size(opcodes)] : (next() | 0x80000000u);
    // Replaces the first token with the valid version unless the random number is a multiple of 4,
    // so that most of the checking behind the version test is reached.
    function[0] = (next() % 4) ? 0xFFFE0101u : next();
    // Both streams share the one limit, so it has to be the length of the shorter.
    const d3d8::VertexShaderTranslation t =
        d3d8::TranslateVertexShader(declaration.data(), function.data(), std::min(declaration.size(), length));
    // Success is allowed too, as a random stream can happen to be valid; only a refusal without a
    // message is wrong.
    if (!t.ok) {
      EXPECT_FALSE(t.message.empty());
    }
  }
}

}  // namespace
