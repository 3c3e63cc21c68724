// Vertex shaders, the program cache and the upload of uniforms a program has not yet seen.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "d3d8_device.h"
#include "d3d8_gl_util.h"
#include "d3d8_shader_translate.h"

namespace d3d8 {
namespace {

// Shader handles are odd, FVF codes even (D3DFVF_RESERVED0 is never set), as in Direct3D 8.
bool IsShaderHandle(DWORD handle) { return (handle & 1) != 0; }
// FindShader undoes this with handle >> 1: id 3 becomes handle 7, and 7 >> 1 is 3 again.
DWORD HandleOf(UINT id) { return (id << 1) | 1; }

// Writes the inverse of the upper-left 3x3 of m, row by row, as cofactors over the determinant.
// UploadUniforms sends it transposed, so a GLSL product matrix * normal equals the row-vector
// normal times the inverse transpose, which keeps normals perpendicular under uneven scaling. A
// scale of 2 along x gives det 2, out[0] = 0.5 and out[4] = 1.
void NormalMatrix(const D3DMATRIX& m, float out[9]) {
  const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float det = a * A + b * B + c * C;
  // A matrix that flattens space has determinant 0. The floor keeps k finite, so an all-zero
  // matrix yields zeros instead of NaN.
  if (std::fabs(det) < 1e-30f) det = 1e-30f;
  const float k = 1.f / det;
  out[0] = A * k, out[1] = -(b * i - c * h) * k, out[2] = (b * f - c * e) * k;
  out[3] = B * k, out[4] = (a * i - c * g) * k, out[5] = -(a * f - c * d) * k;
  out[6] = C * k, out[7] = -(a * h - b * g) * k, out[8] = (a * e - b * d) * k;
}

// Row vector times matrix, so the translation sits in the fourth row and is scaled by w.
// UploadUniforms passes w = 1 for light positions and w = 0 for directions, which must turn with
// the view but not move with it.
void TransformPoint(const D3DVECTOR& v, const D3DMATRIX& m, float w, float out[3]) {
  for (int j = 0; j < 3; ++j) out[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + w * m.m[3][j];
}

// One stage as a separable program, so that pipelines can share it.
GLuint BuildSeparableStage(GLenum stage, const std::string& source) {
  const char* text = source.c_str();
  // This one call compiles and links. It returns 0 if no program could be made, and a program with
  // a false link status if the source was bad, so both cases are tested through ok, which starts
  // at 0.
  GLuint program = glCreateShaderProgramv(stage, 1, &text);
  GLint ok = 0;
  if (program) glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = "";
    if (program) glGetProgramInfoLog(program, sizeof log, nullptr, log);
    SDL_Log("d3d8: shader stage failed to build: %s\n%s", log, text);
    // GL ignores a delete of program 0, so this line serves both kinds of failure.
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace

// Returns a bare shader object that still has to be attached and linked, unlike
// BuildSeparableStage, whose result is a finished program. The caller owns the object; 0 means the
// compile failed and the log has been written.
GLuint CompileStage(GLenum stage, const std::string& source) {
  GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    SDL_Log("d3d8: shader failed to compile: %s\n%s", log, text);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// ---- Vertex shaders ---------------------------------------------------------------------------

VertexShader* Device::FindShader(DWORD handle) {
  // An even handle is an FVF code and has no VertexShader, so null alone does not mean a bad
  // handle. SetVertexShader tells the two cases apart.
  if (!IsShaderHandle(handle)) return nullptr;
  const UINT id = handle >> 1;
  for (auto& shader : shaders_)
    if (shader->id == id) return shader.get();
  return nullptr;
}

// The shader enters shaders_ and the handle is written only after every step has succeeded, so a
// refused call leaves both untouched. A null function is allowed: such a shader carries only a
// layout and constants, and CurrentProgram pairs it with a generated vertex stage.
HRESULT Device::CreateVertexShader(const DWORD* declarationTokens, const DWORD* function, DWORD* handle, DWORD) {
  if (!declarationTokens || !handle) return D3DERR_INVALIDCALL;
  constexpr size_t kMaxTokens = 65536;
  VertexDeclaration declaration;
  std::string error;
  auto shader = std::make_unique<VertexShader>();
  if (!ReadVertexDeclaration(declarationTokens, kMaxTokens, &declaration, &error) ||
      !LayoutFromDeclaration(declaration, &shader->layout))
    return D3DERR_INVALIDCALL;
  shader->constants = std::move(declaration.constants);
  // The raw tokens are kept because GetVertexShaderDeclaration must hand them back unchanged.
  shader->declaration.assign(declarationTokens, declarationTokens + declaration.tokenCount);
  if (function) {
    const VertexShaderTranslation translated = TranslateVertexShader(declarationTokens, function, kMaxTokens);
    if (!translated.ok) {
      SDL_Log("d3d8: vertex shader refused: %s", translated.message.c_str());
      return D3DERR_INVALIDCALL;
    }
    // m counts the tokens before the end token, and the copy takes m + 1 to include it: five
    // tokens and an end token give m = 5 and six stored values.
    size_t m = 0;
    while (m < kMaxTokens && function[m] != D3DVS_END()) ++m;
    shader->function.assign(function, function + m + 1);
    // The GL context has to be current before the stage is built.
    context_->Bind();
    shader->program = BuildSeparableStage(GL_VERTEX_SHADER, translated.glsl);
    if (!shader->program) return D3DERR_INVALIDCALL;
  }
  // Ids are taken only here, so a refused shader uses none up.
  shader->id = nextShaderId_++;
  *handle = HandleOf(shader->id);
  // The move empties shader, so its id had to be read before this line.
  shaders_.push_back(std::move(shader));
  return D3D_OK;
}

// Accepts either a shader handle or an FVF code. An odd handle that matches no shader is refused
// before any state changes.
HRESULT Device::SetVertexShader(DWORD handle) {
  VertexShader* shader = FindShader(handle);
  if (IsShaderHandle(handle) && !shader) return D3DERR_INVALIDCALL;
  // Direct3D 8 loads the declaration's constants each time the shader is set.
  if (shader && !shader->constants.empty()) {
    // A register is four floats, so register 10 starts at index 40.
    for (const DeclaredConstant& c : shader->constants)
      memcpy(&state_.vertexConstants[c.reg * 4], c.value.data(), sizeof c.value);
    Touch(kVertexConstants);
  }
  // Setting the same handle again still reloads the constants above, but the layout and program
  // choice stay valid and are left alone.
  if (handle != shaderHandle_) {
    shaderHandle_ = handle;
    // UpdateShaderLayout reads shaderHandle_, so the handle must be stored first.
    UpdateShaderLayout();
    programDirty_ = true;
  }
  return D3D_OK;
}

// Resolves shaderHandle_ into shaderLayout_, from the stored shader if there is one and otherwise
// by reading the handle as an FVF code. It must run after each change of shaderHandle_.
void Device::UpdateShaderLayout() {
  UINT stride = 0;
  if (VertexShader* shader = FindShader(shaderHandle_)) {
    shaderLayout_ = shader->layout;
    shaderLayoutValid_ = true;
  } else {
    // The stride computed from the FVF code is dropped; strides_ holds the one given to
    // SetStreamSource.
    shaderLayoutValid_ = LayoutFromFvf(shaderHandle_, &shaderLayout_, &stride);
  }
}

HRESULT Device::GetVertexShader(DWORD* handle) {
  if (!handle) return D3DERR_INVALIDCALL;
  *handle = shaderHandle_;
  return D3D_OK;
}

HRESULT Device::DeleteVertexShader(DWORD handle) {
  // The odd-handle test matters: FVF code 0x112 shifted right is 0x89 and would otherwise match
  // the shader with that id.
  const auto it = std::find_if(shaders_.begin(), shaders_.end(),
                               [&](const auto& s) { return IsShaderHandle(handle) && s->id == (handle >> 1); });
  if (it == shaders_.end()) return D3DERR_INVALIDCALL;
  context_->Bind();
  // Programs built from the shader go with it.
  for (auto p = programs_.begin(); p != programs_.end();) {
    // Only programmable keys are given a shader's id in CurrentProgram, so a declaration-only
    // shader has no programs to remove here.
    if (p->first.shaderId == (*it)->id) {
      // lastProgram_ points into programs_ and would dangle once the entry is erased.
      if (lastProgram_ == &p->second) lastProgram_ = nullptr;
      // Only the pipeline belongs to the entry. The vertex program is shared by all pipelines of
      // this shader and is deleted once, after the loop; the fragment stage stays in
      // fragmentStages_ for other programs.
      glDeleteProgramPipelines(1, &p->second.pipeline);
      p = programs_.erase(p);
    } else {
      ++p;
    }
  }
  if ((*it)->program) glDeleteProgram((*it)->program);
  shaders_.erase(it);
  // Deleting the current shader drops the device back to handle 0, and the layout is worked out
  // again so that it no longer describes the deleted one.
  if (shaderHandle_ == handle) {
    shaderHandle_ = 0;
    UpdateShaderLayout();
  }
  programDirty_ = true;
  return D3D_OK;
}

HRESULT Device::SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) {
  // The subtraction cannot go below zero once reg has passed its own test, whereas reg + count
  // could wrap: reg 1 with count 0xFFFFFFFF would sum to 0 and look valid.
  if (!data || reg > kShaderConstants || count > kShaderConstants - reg) return D3DERR_INVALIDCALL;
  // count is in registers of four floats: reg 2 with count 3 fills floats 8 to 19.
  memcpy(&state_.vertexConstants[reg * 4], data, count * 4 * sizeof(float));
  Touch(kVertexConstants);
  return D3D_OK;
}

HRESULT Device::GetVertexShaderConstant(DWORD reg, void* data, DWORD count) {
  if (!data || reg > kShaderConstants || count > kShaderConstants - reg) return D3DERR_INVALIDCALL;
  memcpy(data, &state_.vertexConstants[reg * 4], count * 4 * sizeof(float));
  return D3D_OK;
}

// Serves the usual two-call pattern: with null data it only reports the size in bytes, then the
// caller passes a buffer. If that is too small nothing is copied, and *size tells how much is
// needed.
static HRESULT CopyTokens(const std::vector<DWORD>& tokens, void* data, DWORD* size) {
  if (!size) return D3DERR_INVALIDCALL;
  const DWORD bytes = static_cast<DWORD>(tokens.size() * sizeof(DWORD));
  if (!data) {
    *size = bytes;
    return D3D_OK;
  }
  if (*size < bytes) {
    *size = bytes;
    return D3DERR_MOREDATA;
  }
  memcpy(data, tokens.data(), bytes);
  *size = bytes;
  return D3D_OK;
}

HRESULT Device::GetVertexShaderDeclaration(DWORD handle, void* data, DWORD* size) {
  VertexShader* shader = FindShader(handle);
  if (!shader) return D3DERR_INVALIDCALL;
  return CopyTokens(shader->declaration, data, size);
}

// A shader created without a function has no tokens, so this succeeds with size 0.
HRESULT Device::GetVertexShaderFunction(DWORD handle, void* data, DWORD* size) {
  VertexShader* shader = FindShader(handle);
  if (!shader) return D3DERR_INVALIDCALL;
  return CopyTokens(shader->function, data, size);
}

// ---- Programs ---------------------------------------------------------------------------------

namespace {

// The stage `key` selects from `stages`, built from `glsl()` the first time (0 if it failed).
template <typename Source>
GLuint FindStage(std::unordered_map<ProgramKey, GLuint, ProgramKeyHash>* stages, const ProgramKey& key, GLenum stage,
                 Source glsl) {
  const auto it = stages->find(key);
  if (it != stages->end()) return it->second;
  // The 0 of a failed build is stored as well, so a bad stage is built and logged once instead of
  // at every lookup. The source is generated only on a miss.
  return stages->emplace(key, BuildSeparableStage(stage, glsl())).first->second;
}

}  // namespace

// Joins a vertex and a fragment stage into a pipeline and caches it under key. A nonzero
// vertexStage is the program owned by a VertexShader; 0 asks for one generated from key.vertex.
Program* Device::BuildProgram(const ProgramKey& key, GLuint vertexStage) {
  Program p;
  if (!vertexStage) {
    // Each stage is cached under a key with only its own half filled in, so pipelines that differ
    // in the other half share it. Three vertex variants used with four fragment variants take 7
    // stage builds for 12 pipelines.
    ProgramKey vertexKey;
    vertexKey.vertex = key.vertex;
    vertexStage = FindStage(&vertexStages_, vertexKey, GL_VERTEX_SHADER, [&] { return GenerateVertexGlsl(key.vertex); });
  }
  ProgramKey fragmentKey;
  fragmentKey.fragment = key.fragment;
  const GLuint fragmentStage =
      FindStage(&fragmentStages_, fragmentKey, GL_FRAGMENT_SHADER, [&] { return GenerateFragmentGlsl(key.fragment); });
  // If either stage failed, no pipeline is made, but the entry is still cached below, so
  // CurrentProgram finds it and does not try again.
  if (vertexStage && fragmentStage) {
    glCreateProgramPipelines(1, &p.pipeline);
    glUseProgramStages(p.pipeline, GL_VERTEX_SHADER_BIT, vertexStage);
    glUseProgramStages(p.pipeline, GL_FRAGMENT_SHADER_BIT, fragmentStage);
    p.vertex = vertexStage, p.fragment = fragmentStage;
  }
  ++programsBuilt_;
  if (p.pipeline) {
    // Uniforms belong to the stage programs, not the pipeline, so each location is asked of the
    // program that holds it. GL answers -1 for a uniform the stage does not use, hence the >= 0
    // tests before each upload.
    for (int u = 0; u < uniform::kCount; ++u)
      p.location[u] = glGetUniformLocation(uniform::InFragmentStage(u) ? p.fragment : p.vertex, uniform::kTable[u].name);
    // Texture stage n samples from texture unit n. This never changes, so it is set once here.
    const GLint units[kMaxStages] = {0, 1, 2, 3, 4, 5, 6, 7};
    if (p.location[uniform::kTextures] >= 0)
      glProgramUniform1iv(p.fragment, p.location[uniform::kTextures], kMaxStages, units);
  }
  return &programs_.emplace(key, p).first->second;
}

// Reduces the current state to a ProgramKey and returns the cached program for it, building on a
// miss. State that feeds the key must set programDirty_ when it changes.
Program* Device::CurrentProgram() {
  bool textured[kMaxStages];
  for (int s = 0; s < kMaxStages; ++s) textured[s] = textures_[s] != nullptr;
  VertexShader* shader = FindShader(shaderHandle_);
  // A shader with only a declaration counts as fixed function; its layout goes into the vertex key
  // instead.
  const bool programmable = shader && shader->program;
  ProgramKey key;
  MakeFragmentKey(state_, textured, programmable, &key.fragment);
  if (programmable) {
    // The vertex half of the key stays at its default here, so fixed-function vertex state does
    // not multiply the programs of a custom shader.
    key.shaderId = shader->id;
  } else {
    MakeVertexKey(state_, shader ? shader->layout : boundLayout_, &key.vertex);
    // Needs the finished fragment key, so MakeFragmentKey has to come first.
    LimitVertexOutputs(key.fragment, &key.vertex);
  }
  const auto it = programs_.find(key);
  if (it != programs_.end()) return &it->second;
  return BuildProgram(key, programmable ? shader->program : 0);
}

// Sends each group of uniforms whose generation differs from the one this program last saw. The
// glProgramUniform calls write to a named program, so nothing has to be bound. Since seen is kept
// per Program while stages are shared, a shared stage may receive the same values twice.
void Device::UploadUniforms(Program* p) {
  const GLuint g = p->vertex, f = p->fragment;
  const GLint* loc = p->location;
  using namespace uniform;
  const auto& gen = state_.generation;
  if (p->seen[kTransforms] != gen[kTransforms]) {
    // Vectors are rows here, so the matrix applied first stands on the left: world, then view,
    // then projection.
    const D3DMATRIX wv = Multiply(state_.world, state_.view);
    const D3DMATRIX wvp = Multiply(wv, state_.projection);
    // With GL_FALSE the rows in memory become GLSL columns, so matrix * vector in GLSL matches the
    // row-vector product used here.
    if (loc[kWvp] >= 0) glProgramUniformMatrix4fv(g, loc[kWvp], 1, GL_FALSE, &wvp._11);
    if (loc[kWv] >= 0) glProgramUniformMatrix4fv(g, loc[kWv], 1, GL_FALSE, &wv._11);
    if (loc[kNormalMatrix] >= 0) {
      float n[9];
      NormalMatrix(wv, n);
      glProgramUniformMatrix3fv(g, loc[kNormalMatrix], 1, GL_TRUE, n);
    }
    const D3DVIEWPORT8& vp = state_.viewport;
    if (loc[kViewport] >= 0) {
      // Pixels to NDC, y pointing up: ndc = (x - X) * 2 / W - 1, 1 - (y - Y) * 2 / H.
      const float w = static_cast<float>(vp.Width), h = static_cast<float>(vp.Height);
      // The first pair scales and the second shifts. X = 100 and Width = 200 give 0.01 and -2, so
      // pixel 100 lands on -1 and pixel 300 on 1. SetViewport refuses a zero Width or Height,
      // which these divisions rely on.
      glProgramUniform4f(g, loc[kViewport], 2.f / w, -2.f / h, -1.f - 2.f * static_cast<float>(vp.X) / w,
                         1.f + 2.f * static_cast<float>(vp.Y) / h);
    }
    if (loc[kDepth] >= 0) {
      // Sends MinZ and the reciprocal of the range: 0.5 to 1 gives 0.5 and 2. An empty range sends
      // 0 instead of infinity.
      const float range = vp.MaxZ - vp.MinZ;
      glProgramUniform2f(g, loc[kDepth], vp.MinZ, std::fabs(range) > 1e-12f ? 1.f / range : 0.f);
    }
    if (loc[kTextureMatrix] >= 0) glProgramUniformMatrix4fv(g, loc[kTextureMatrix], kMaxStages, GL_FALSE, &state_.textureMatrix[0]._11);
    p->seen[kTransforms] = gen[kTransforms];
  }
  if (p->seen[kLighting] != gen[kLighting]) {
    // Slots left unused stay zero, and the full arrays are sent, which clears lights that were on
    // before.
    float diffuse[kMaxLights][4] = {}, specular[kMaxLights][4] = {}, ambient[kMaxLights][4] = {};
    float pos[kMaxLights][4] = {}, dir[kMaxLights][4] = {}, atten[kMaxLights][4] = {}, spot[kMaxLights][4] = {};
    int active = 0;
    for (const LightSlot& slot : state_.lights) {
      // Enabled lights are packed to the front: if only 0 and 5 are on, they fill slots 0 and 1.
      // Enabled lights beyond kMaxLights are left out.
      if (!slot.enabled || active >= kMaxLights) continue;
      const D3DLIGHT8& l = slot.light;
      memcpy(diffuse[active], &l.Diffuse, sizeof(float) * 4);
      memcpy(specular[active], &l.Specular, sizeof(float) * 4);
      memcpy(ambient[active], &l.Ambient, sizeof(float) * 4);
      TransformPoint(l.Position, state_.view, 1.f, pos[active]);
      float d[3];
      TransformPoint(l.Direction, state_.view, 0.f, d);
      // Normalised because the application may give a direction of any length: (0, 0, 2) in view
      // space is sent as (0, 0, -1). A zero direction stays zero instead of dividing by 0.
      const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      // Toward the light, as the lighting equation uses it.
      for (int k = 0; k < 3; ++k) dir[active][k] = len > 0 ? -d[k] / len : 0.f;
      atten[active][0] = l.Attenuation0, atten[active][1] = l.Attenuation1, atten[active][2] = l.Attenuation2;
      atten[active][3] = l.Range;
      // Theta and Phi are full cone angles, so the cosine of half of each is the limit to compare
      // with: a Phi of 60 degrees gives cos 30, about 0.866.
      spot[active][0] = std::cos(l.Theta * 0.5f), spot[active][1] = std::cos(l.Phi * 0.5f), spot[active][2] = l.Falloff;
      ++active;
    }
    if (loc[kLightDiffuse] >= 0) glProgramUniform4fv(g, loc[kLightDiffuse], kMaxLights, &diffuse[0][0]);
    if (loc[kLightSpecular] >= 0) glProgramUniform4fv(g, loc[kLightSpecular], kMaxLights, &specular[0][0]);
    if (loc[kLightAmbient] >= 0) glProgramUniform4fv(g, loc[kLightAmbient], kMaxLights, &ambient[0][0]);
    if (loc[kLightPosition] >= 0) glProgramUniform4fv(g, loc[kLightPosition], kMaxLights, &pos[0][0]);
    if (loc[kLightDirection] >= 0) glProgramUniform4fv(g, loc[kLightDirection], kMaxLights, &dir[0][0]);
    if (loc[kLightAttenuation] >= 0) glProgramUniform4fv(g, loc[kLightAttenuation], kMaxLights, &atten[0][0]);
    if (loc[kLightSpot] >= 0) glProgramUniform4fv(g, loc[kLightSpot], kMaxLights, &spot[0][0]);
    if (loc[kAmbient] >= 0) {
      float a[4];
      ColorToVec(state_.render[D3DRS_AMBIENT], a);
      glProgramUniform4fv(g, loc[kAmbient], 1, a);
    }
    p->seen[kLighting] = gen[kLighting];
  }
  if (p->seen[kMaterial] != gen[kMaterial]) {
    const D3DMATERIAL8& m = state_.material;
    if (loc[kMatDiffuse] >= 0) glProgramUniform4fv(g, loc[kMatDiffuse], 1, &m.Diffuse.r);
    if (loc[kMatAmbient] >= 0) glProgramUniform4fv(g, loc[kMatAmbient], 1, &m.Ambient.r);
    if (loc[kMatSpecular] >= 0) glProgramUniform4fv(g, loc[kMatSpecular], 1, &m.Specular.r);
    if (loc[kMatEmissive] >= 0) glProgramUniform4fv(g, loc[kMatEmissive], 1, &m.Emissive.r);
    if (loc[kMatPower] >= 0) glProgramUniform1f(g, loc[kMatPower], m.Power);
    // Direct3D 8 passes these render states as the bits of a float in a DWORD: 0x3F800000 means
    // 1.0.
    if (loc[kFog] >= 0)
      glProgramUniform4f(g, loc[kFog], AsFloat(state_.render[D3DRS_FOGSTART]), AsFloat(state_.render[D3DRS_FOGEND]),
                         AsFloat(state_.render[D3DRS_FOGDENSITY]), 0.f);
    p->seen[kMaterial] = gen[kMaterial];
  }
  if (p->seen[kFragmentConstants] != gen[kFragmentConstants]) {
    float c[4];
    ColorToVec(state_.render[D3DRS_TEXTUREFACTOR], c);
    if (loc[kTextureFactor] >= 0) glProgramUniform4fv(f, loc[kTextureFactor], 1, c);
    ColorToVec(state_.render[D3DRS_FOGCOLOR], c);
    if (loc[kFogColor] >= 0) glProgramUniform4fv(f, loc[kFogColor], 1, c);
    // Table fog runs on eye depth (w) under a perspective projection, on z otherwise.
    const float byW = state_.projection._34 != 0.f ? 1.f : 0.f;
    // byW depends on the projection, which is why SetTransform touches this group when the
    // projection changes.
    if (loc[kFogParams] >= 0)
      glProgramUniform4f(f, loc[kFogParams], AsFloat(state_.render[D3DRS_FOGSTART]), AsFloat(state_.render[D3DRS_FOGEND]),
                         AsFloat(state_.render[D3DRS_FOGDENSITY]), byW);
    // Only the low eight bits count: 0x1FF acts as 0xFF.
    if (loc[kAlphaRef] >= 0) glProgramUniform1ui(f, loc[kAlphaRef], state_.render[D3DRS_ALPHAREF] & 0xFF);
    p->seen[kFragmentConstants] = gen[kFragmentConstants];
  }
  if (p->seen[kVertexConstants] != gen[kVertexConstants]) {
    // The whole register file is sent even if one register changed. Programs without the uniform
    // skip the upload but still record the generation.
    if (loc[kConstants] >= 0) glProgramUniform4fv(g, loc[kConstants], kShaderConstants, state_.vertexConstants.data());
    p->seen[kVertexConstants] = gen[kVertexConstants];
  }
}

}  // namespace d3d8
