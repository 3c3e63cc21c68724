// Drawing: vertex shaders and formats, the program cache, uniform upload, fixed GL state,
// samplers, and the draw calls themselves.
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
DWORD HandleOf(UINT id) { return (id << 1) | 1; }

void NormalMatrix(const D3DMATRIX& m, float out[9]) {
  const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31, h = m._32, i = m._33;
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float det = a * A + b * B + c * C;
  if (std::fabs(det) < 1e-30f) det = 1e-30f;
  const float k = 1.f / det;
  out[0] = A * k, out[1] = -(b * i - c * h) * k, out[2] = (b * f - c * e) * k;
  out[3] = B * k, out[4] = (a * i - c * g) * k, out[5] = -(a * f - c * d) * k;
  out[6] = C * k, out[7] = -(a * h - b * g) * k, out[8] = (a * e - b * d) * k;
}

void TransformPoint(const D3DVECTOR& v, const D3DMATRIX& m, float w, float out[3]) {
  for (int j = 0; j < 3; ++j) out[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + w * m.m[3][j];
}

GLenum BlendOf(DWORD blend) {
  switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
  }
  return GL_ONE;
}

GLenum CompareOf(DWORD func) {
  switch (func) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
  }
  return GL_ALWAYS;
}

GLenum StencilOpOf(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
  }
  return GL_KEEP;
}

GLenum AddressOf(DWORD mode) {
  switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
  }
  return GL_REPEAT;
}

bool Shape(D3DPRIMITIVETYPE type, UINT count, GLenum* mode, UINT* vertices) {
  constexpr UINT kMaxPrimitives = 0xFFFFF;  // D3DCAPS8::MaxPrimitiveCount
  if (count > kMaxPrimitives) return false;
  switch (type) {
    case D3DPT_POINTLIST: *mode = GL_POINTS, *vertices = count; return true;
    case D3DPT_LINELIST: *mode = GL_LINES, *vertices = 2 * count; return true;
    case D3DPT_LINESTRIP: *mode = GL_LINE_STRIP, *vertices = count + 1; return true;
    case D3DPT_TRIANGLELIST: *mode = GL_TRIANGLES, *vertices = 3 * count; return true;
    case D3DPT_TRIANGLESTRIP: *mode = GL_TRIANGLE_STRIP, *vertices = count + 2; return true;
    case D3DPT_TRIANGLEFAN: *mode = GL_TRIANGLE_FAN, *vertices = count + 2; return true;
    default: return false;
  }
}

void AttribFormat(GLuint vao, GLuint location, const VertexElement& e) {
  switch (e.type) {
    case D3DVSDT_D3DCOLOR:
      // D3DCOLOR is ARGB in a DWORD, bytes B, G, R, A: GL reads that with the BGRA size.
      glVertexArrayAttribFormat(vao, location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, e.offset);
      break;
    case D3DVSDT_UBYTE4: glVertexArrayAttribFormat(vao, location, 4, GL_UNSIGNED_BYTE, GL_FALSE, e.offset); break;
    case D3DVSDT_SHORT2: glVertexArrayAttribFormat(vao, location, 2, GL_SHORT, GL_FALSE, e.offset); break;
    case D3DVSDT_SHORT4: glVertexArrayAttribFormat(vao, location, 4, GL_SHORT, GL_FALSE, e.offset); break;
    default: glVertexArrayAttribFormat(vao, location, e.type + 1, GL_FLOAT, GL_FALSE, e.offset);
  }
  glVertexArrayAttribBinding(vao, location, e.stream);
}

}  // namespace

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
  if (!IsShaderHandle(handle)) return nullptr;
  const UINT id = handle >> 1;
  for (auto& shader : shaders_)
    if (shader->id == id) return shader.get();
  return nullptr;
}

HRESULT Device::CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD) {
  if (!declaration || !handle) return D3DERR_INVALIDCALL;
  constexpr size_t kMaxTokens = 65536;
  auto shader = std::make_unique<VertexShader>();
  if (!LayoutFromDeclaration(declaration, kMaxTokens, &shader->layout)) return D3DERR_INVALIDCALL;
  size_t n = 0;
  while (declaration[n] != D3DVSD_END()) {  // bounded: the layout parse found the end
    const DWORD token = declaration[n];
    const DWORD type = (token & D3DVSD_TOKENTYPEMASK) >> D3DVSD_TOKENTYPESHIFT;
    if (type == D3DVSD_TOKEN_CONSTMEM) {
      const UINT count = (token & D3DVSD_CONSTCOUNTMASK) >> D3DVSD_CONSTCOUNTSHIFT;
      const UINT address = token & D3DVSD_CONSTADDRESSMASK;
      if (address + count > kShaderConstants) return D3DERR_INVALIDCALL;
      for (UINT c = 0; c < count; ++c) {
        std::array<float, 4> value;
        memcpy(value.data(), &declaration[n + 1 + 4 * c], sizeof value);
        shader->constants.emplace_back(address + c, value);
      }
      n += 4 * count;
    } else if (type == D3DVSD_TOKEN_EXT) {
      n += (token & D3DVSD_EXTCOUNTMASK) >> D3DVSD_EXTCOUNTSHIFT;
    }
    ++n;
  }
  shader->declaration.assign(declaration, declaration + n + 1);
  if (function) {
    const VertexShaderTranslation translated = TranslateVertexShader(declaration, function, kMaxTokens);
    if (!translated.ok) {
      SDL_Log("d3d8: vertex shader refused: %s", translated.message.c_str());
      return D3DERR_INVALIDCALL;
    }
    size_t m = 0;
    while (m < kMaxTokens && function[m] != D3DVS_END()) ++m;
    shader->function.assign(function, function + m + 1);
    context_->Bind();
    shader->shader = CompileStage(GL_VERTEX_SHADER, translated.glsl);
    if (!shader->shader) return D3DERR_INVALIDCALL;
  }
  shader->id = nextShaderId_++;
  *handle = HandleOf(shader->id);
  shaders_.push_back(std::move(shader));
  return D3D_OK;
}

HRESULT Device::SetVertexShader(DWORD handle) {
  VertexShader* shader = FindShader(handle);
  if (IsShaderHandle(handle) && !shader) return D3DERR_INVALIDCALL;
  // Direct3D 8 loads the declaration's constants each time the shader is set.
  if (shader && !shader->constants.empty()) {
    for (const auto& [reg, value] : shader->constants) memcpy(&state_.vertexConstants[reg * 4], value.data(), sizeof value);
    Touch(kVertexConstants);
  }
  if (handle != shaderHandle_) {
    shaderHandle_ = handle;
    programDirty_ = true;
  }
  return D3D_OK;
}

HRESULT Device::GetVertexShader(DWORD* handle) {
  if (!handle) return D3DERR_INVALIDCALL;
  *handle = shaderHandle_;
  return D3D_OK;
}

HRESULT Device::DeleteVertexShader(DWORD handle) {
  const auto it = std::find_if(shaders_.begin(), shaders_.end(),
                               [&](const auto& s) { return IsShaderHandle(handle) && s->id == (handle >> 1); });
  if (it == shaders_.end()) return D3DERR_INVALIDCALL;
  context_->Bind();
  // Programs built from the shader go with it.
  const std::string prefix(reinterpret_cast<const char*>(&(*it)->id), sizeof(UINT));
  for (auto p = programs_.begin(); p != programs_.end();) {
    if (p->first.compare(1, sizeof(UINT), prefix) == 0 && p->first[0] == 'S') {
      if (lastProgram_ == &p->second) lastProgram_ = nullptr;
      glDeleteProgram(p->second.program);
      p = programs_.erase(p);
    } else {
      ++p;
    }
  }
  if ((*it)->shader) glDeleteShader((*it)->shader);
  shaders_.erase(it);
  if (shaderHandle_ == handle) shaderHandle_ = 0;
  programDirty_ = true;
  return D3D_OK;
}

HRESULT Device::SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) {
  if (!data || reg > kShaderConstants || count > kShaderConstants - reg) return D3DERR_INVALIDCALL;
  memcpy(&state_.vertexConstants[reg * 4], data, count * 4 * sizeof(float));
  Touch(kVertexConstants);
  return D3D_OK;
}

HRESULT Device::GetVertexShaderConstant(DWORD reg, void* data, DWORD count) {
  if (!data || reg > kShaderConstants || count > kShaderConstants - reg) return D3DERR_INVALIDCALL;
  memcpy(data, &state_.vertexConstants[reg * 4], count * 4 * sizeof(float));
  return D3D_OK;
}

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

HRESULT Device::GetVertexShaderFunction(DWORD handle, void* data, DWORD* size) {
  VertexShader* shader = FindShader(handle);
  if (!shader) return D3DERR_INVALIDCALL;
  return CopyTokens(shader->function, data, size);
}

// ---- Programs ---------------------------------------------------------------------------------

Program* Device::BuildProgram(GLuint vertexShader, const std::string& vertexGlsl, const FragmentKey& fragment) {
  GLuint vs = vertexShader ? vertexShader : CompileStage(GL_VERTEX_SHADER, vertexGlsl);
  GLuint fs = CompileStage(GL_FRAGMENT_SHADER, GenerateFragmentGlsl(fragment));
  Program p;
  if (vs && fs) {
    p.program = glCreateProgram();
    glAttachShader(p.program, vs);
    glAttachShader(p.program, fs);
    glLinkProgram(p.program);
    GLint ok = 0;
    glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[2048];
      glGetProgramInfoLog(p.program, sizeof log, nullptr, log);
      SDL_Log("d3d8: program failed to link: %s", log);
      glDeleteProgram(p.program);
      p.program = 0;
    } else {
      glDetachShader(p.program, vs);
      glDetachShader(p.program, fs);
    }
  }
  if (vs && !vertexShader) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  ++programsBuilt_;
  if (p.program) {
    const GLuint g = p.program;
    auto loc = [g](const char* name) { return glGetUniformLocation(g, name); };
    p.wvp = loc("u_wvp"), p.wv = loc("u_wv"), p.normalMatrix = loc("u_normalMatrix");
    p.viewport = loc("u_viewport"), p.depth = loc("u_depth");
    p.matDiffuse = loc("u_matDiffuse"), p.matAmbient = loc("u_matAmbient"), p.matSpecular = loc("u_matSpecular");
    p.matEmissive = loc("u_matEmissive"), p.matPower = loc("u_matPower"), p.ambient = loc("u_ambient");
    p.lDiffuse = loc("u_lDiffuse"), p.lSpecular = loc("u_lSpecular"), p.lAmbient = loc("u_lAmbient");
    p.lPos = loc("u_lPos"), p.lDir = loc("u_lDir"), p.lAtten = loc("u_lAtten"), p.lSpot = loc("u_lSpot");
    p.fog = loc("u_fog"), p.texMatrix = loc("u_texMatrix");
    p.tfactor = loc("u_tfactor"), p.fogColor = loc("u_fogColor"), p.fogParams = loc("u_fogParams");
    p.alphaRef = loc("u_alphaRef"), p.constants = loc("c");
    const GLint units[kMaxStages] = {0, 1, 2, 3, 4, 5, 6, 7};
    const GLint samplers = loc("u_tex");
    if (samplers >= 0) glProgramUniform1iv(g, samplers, kMaxStages, units);
  }
  auto [it, inserted] = programs_.emplace(keyScratch_, p);
  return &it->second;
}

Program* Device::CurrentProgram() {
  bool textured[kMaxStages];
  for (int s = 0; s < kMaxStages; ++s) textured[s] = textures_[s] != nullptr;
  VertexShader* shader = FindShader(shaderHandle_);
  const bool programmable = shader && shader->shader;
  FragmentKey fragment;
  MakeFragmentKey(state_, textured, programmable, &fragment);
  // Key: kind, shader id (programmable) or vertex key (fixed function), fragment key.
  keyScratch_.clear();
  VertexKey vertex{};
  if (programmable) {
    keyScratch_.push_back('S');
    keyScratch_.append(reinterpret_cast<const char*>(&shader->id), sizeof shader->id);
  } else {
    keyScratch_.push_back('F');
    MakeVertexKey(state_, shader ? shader->layout : boundLayout_, &vertex);
    LimitVertexOutputs(fragment, &vertex);
    keyScratch_.append(reinterpret_cast<const char*>(&vertex), sizeof vertex);
  }
  keyScratch_.append(reinterpret_cast<const char*>(&fragment), sizeof fragment);
  const auto it = programs_.find(keyScratch_);
  if (it != programs_.end()) return &it->second;
  return BuildProgram(programmable ? shader->shader : 0, programmable ? std::string() : GenerateVertexGlsl(vertex),
                      fragment);
}

void Device::UploadUniforms(Program* p) {
  const GLuint g = p->program;
  const auto& gen = state_.generation;
  if (p->seen[kTransforms] != gen[kTransforms]) {
    const D3DMATRIX wv = Multiply(state_.world, state_.view);
    const D3DMATRIX wvp = Multiply(wv, state_.projection);
    if (p->wvp >= 0) glProgramUniformMatrix4fv(g, p->wvp, 1, GL_FALSE, &wvp._11);
    if (p->wv >= 0) glProgramUniformMatrix4fv(g, p->wv, 1, GL_FALSE, &wv._11);
    if (p->normalMatrix >= 0) {
      float n[9];
      NormalMatrix(wv, n);
      glProgramUniformMatrix3fv(g, p->normalMatrix, 1, GL_TRUE, n);
    }
    const D3DVIEWPORT8& vp = state_.viewport;
    if (p->viewport >= 0) {
      // Pixels to NDC, y pointing up: ndc = (x - X) * 2 / W - 1, 1 - (y - Y) * 2 / H.
      const float w = static_cast<float>(vp.Width), h = static_cast<float>(vp.Height);
      glProgramUniform4f(g, p->viewport, 2.f / w, -2.f / h, -1.f - 2.f * static_cast<float>(vp.X) / w,
                         1.f + 2.f * static_cast<float>(vp.Y) / h);
    }
    if (p->depth >= 0) {
      const float range = vp.MaxZ - vp.MinZ;
      glProgramUniform2f(g, p->depth, vp.MinZ, std::fabs(range) > 1e-12f ? 1.f / range : 0.f);
    }
    if (p->texMatrix >= 0) glProgramUniformMatrix4fv(g, p->texMatrix, kMaxStages, GL_FALSE, &state_.textureMatrix[0]._11);
    p->seen[kTransforms] = gen[kTransforms];
  }
  if (p->seen[kLighting] != gen[kLighting]) {
    float diffuse[kMaxLights][4] = {}, specular[kMaxLights][4] = {}, ambient[kMaxLights][4] = {};
    float pos[kMaxLights][4] = {}, dir[kMaxLights][4] = {}, atten[kMaxLights][4] = {}, spot[kMaxLights][4] = {};
    int active = 0;
    for (const LightSlot& slot : state_.lights) {
      if (!slot.enabled || active >= kMaxLights) continue;
      const D3DLIGHT8& l = slot.light;
      memcpy(diffuse[active], &l.Diffuse, sizeof(float) * 4);
      memcpy(specular[active], &l.Specular, sizeof(float) * 4);
      memcpy(ambient[active], &l.Ambient, sizeof(float) * 4);
      TransformPoint(l.Position, state_.view, 1.f, pos[active]);
      float d[3];
      TransformPoint(l.Direction, state_.view, 0.f, d);
      const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      // Toward the light, as the lighting equation uses it.
      for (int k = 0; k < 3; ++k) dir[active][k] = len > 0 ? -d[k] / len : 0.f;
      atten[active][0] = l.Attenuation0, atten[active][1] = l.Attenuation1, atten[active][2] = l.Attenuation2;
      atten[active][3] = l.Range;
      spot[active][0] = std::cos(l.Theta * 0.5f), spot[active][1] = std::cos(l.Phi * 0.5f), spot[active][2] = l.Falloff;
      ++active;
    }
    if (p->lDiffuse >= 0) glProgramUniform4fv(g, p->lDiffuse, kMaxLights, &diffuse[0][0]);
    if (p->lSpecular >= 0) glProgramUniform4fv(g, p->lSpecular, kMaxLights, &specular[0][0]);
    if (p->lAmbient >= 0) glProgramUniform4fv(g, p->lAmbient, kMaxLights, &ambient[0][0]);
    if (p->lPos >= 0) glProgramUniform4fv(g, p->lPos, kMaxLights, &pos[0][0]);
    if (p->lDir >= 0) glProgramUniform4fv(g, p->lDir, kMaxLights, &dir[0][0]);
    if (p->lAtten >= 0) glProgramUniform4fv(g, p->lAtten, kMaxLights, &atten[0][0]);
    if (p->lSpot >= 0) glProgramUniform4fv(g, p->lSpot, kMaxLights, &spot[0][0]);
    if (p->ambient >= 0) {
      float a[4];
      ColorToVec(state_.render[D3DRS_AMBIENT], a);
      glProgramUniform4fv(g, p->ambient, 1, a);
    }
    p->seen[kLighting] = gen[kLighting];
  }
  if (p->seen[kMaterial] != gen[kMaterial]) {
    const D3DMATERIAL8& m = state_.material;
    if (p->matDiffuse >= 0) glProgramUniform4fv(g, p->matDiffuse, 1, &m.Diffuse.r);
    if (p->matAmbient >= 0) glProgramUniform4fv(g, p->matAmbient, 1, &m.Ambient.r);
    if (p->matSpecular >= 0) glProgramUniform4fv(g, p->matSpecular, 1, &m.Specular.r);
    if (p->matEmissive >= 0) glProgramUniform4fv(g, p->matEmissive, 1, &m.Emissive.r);
    if (p->matPower >= 0) glProgramUniform1f(g, p->matPower, m.Power);
    if (p->fog >= 0)
      glProgramUniform4f(g, p->fog, AsFloat(state_.render[D3DRS_FOGSTART]), AsFloat(state_.render[D3DRS_FOGEND]),
                         AsFloat(state_.render[D3DRS_FOGDENSITY]), 0.f);
    p->seen[kMaterial] = gen[kMaterial];
  }
  if (p->seen[kFragmentConstants] != gen[kFragmentConstants]) {
    float c[4];
    ColorToVec(state_.render[D3DRS_TEXTUREFACTOR], c);
    if (p->tfactor >= 0) glProgramUniform4fv(g, p->tfactor, 1, c);
    ColorToVec(state_.render[D3DRS_FOGCOLOR], c);
    if (p->fogColor >= 0) glProgramUniform4fv(g, p->fogColor, 1, c);
    // Table fog runs on eye depth (w) under a perspective projection, on z otherwise.
    const float byW = state_.projection._34 != 0.f ? 1.f : 0.f;
    if (p->fogParams >= 0)
      glProgramUniform4f(g, p->fogParams, AsFloat(state_.render[D3DRS_FOGSTART]), AsFloat(state_.render[D3DRS_FOGEND]),
                         AsFloat(state_.render[D3DRS_FOGDENSITY]), byW);
    if (p->alphaRef >= 0) glProgramUniform1ui(g, p->alphaRef, state_.render[D3DRS_ALPHAREF] & 0xFF);
    p->seen[kFragmentConstants] = gen[kFragmentConstants];
  }
  if (p->seen[kVertexConstants] != gen[kVertexConstants]) {
    if (p->constants >= 0) glProgramUniform4fv(g, p->constants, kShaderConstants, state_.vertexConstants.data());
    p->seen[kVertexConstants] = gen[kVertexConstants];
  }
}

// ---- Fixed GL state ---------------------------------------------------------------------------

void Device::ApplyFixedState() {
  const auto& rs = state_.render;
  if (fixedDirty_ & kDirtyViewport) {
    const D3DVIEWPORT8& vp = state_.viewport;
    // Half a pixel: Direct3D 8 samples pixel centres at integer coordinates, GL at +0.5. One
    // sub-pixel step less, so that an edge through a pixel centre falls to the side Direct3D's
    // top-left rule gives it, whatever fill convention GL uses with the upper-left origin.
    constexpr float kShift = 0.5f - 1.f / 256.f;
    glViewportIndexedf(0, static_cast<float>(vp.X) + kShift, static_cast<float>(vp.Y) + kShift,
                       static_cast<float>(vp.Width), static_cast<float>(vp.Height));
    glDepthRangef(vp.MinZ, vp.MaxZ);
    // Geometry shifted by half a pixel must not reach past the viewport's own pixels; a viewport
    // over the whole target has the target's edge for that.
    const D3DSURFACE_DESC& t = target_->desc();
    if (vp.X == 0 && vp.Y == 0 && vp.Width == t.Width && vp.Height == t.Height) {
      glDisable(GL_SCISSOR_TEST);
    } else {
      glEnable(GL_SCISSOR_TEST);
      glScissor(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
                static_cast<GLsizei>(vp.Height));
    }
  }
  if (fixedDirty_ & kDirtyDepth) {
    if (depth_ && rs[D3DRS_ZENABLE]) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(CompareOf(rs[D3DRS_ZFUNC]));
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
  }
  if (fixedDirty_ & kDirtyRaster) {
    // Clockwise triangles are the front in Direct3D; GL decides facing in clip space terms,
    // which the upper-left origin does not flip.
    glFrontFace(GL_CW);
    switch (rs[D3DRS_CULLMODE]) {
      case D3DCULL_CW: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
      case D3DCULL_CCW: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
      default: glDisable(GL_CULL_FACE);
    }
    const DWORD fill = rs[D3DRS_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
  }
  if (fixedDirty_ & kDirtyBlend) {
    if (rs[D3DRS_ALPHABLENDENABLE]) {
      glEnable(GL_BLEND);
      DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
      // The BOTH factors set source and destination together, overriding DESTBLEND.
      if (src == D3DBLEND_BOTHSRCALPHA) src = D3DBLEND_SRCALPHA, dst = D3DBLEND_INVSRCALPHA;
      else if (src == D3DBLEND_BOTHINVSRCALPHA) src = D3DBLEND_INVSRCALPHA, dst = D3DBLEND_SRCALPHA;
      glBlendFunc(BlendOf(src), BlendOf(dst));
      switch (rs[D3DRS_BLENDOP]) {
        case D3DBLENDOP_SUBTRACT: glBlendEquation(GL_FUNC_SUBTRACT); break;
        case D3DBLENDOP_REVSUBTRACT: glBlendEquation(GL_FUNC_REVERSE_SUBTRACT); break;
        case D3DBLENDOP_MIN: glBlendEquation(GL_MIN); break;
        case D3DBLENDOP_MAX: glBlendEquation(GL_MAX); break;
        default: glBlendEquation(GL_FUNC_ADD);
      }
    } else {
      glDisable(GL_BLEND);
    }
  }
  if (fixedDirty_ & kDirtyColorMask) {
    const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    glColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
  }
  if (fixedDirty_ & kDirtyStencil) {
    if (depth_ && rs[D3DRS_STENCILENABLE]) {
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(CompareOf(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF]),
                    rs[D3DRS_STENCILMASK]);
      glStencilOp(StencilOpOf(rs[D3DRS_STENCILFAIL]), StencilOpOf(rs[D3DRS_STENCILZFAIL]),
                  StencilOpOf(rs[D3DRS_STENCILPASS]));
      glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    } else {
      glDisable(GL_STENCIL_TEST);
    }
  }
  fixedDirty_ = 0;
}

void Device::ApplySampler(int stage) {
  const auto& ts = state_.stage[stage];
  const GLuint s = samplers_[stage];
  const DWORD min = ts[D3DTSS_MINFILTER], mip = ts[D3DTSS_MIPFILTER];
  const bool linear = min != D3DTEXF_POINT && min != D3DTEXF_NONE;
  GLenum minFilter = linear ? GL_LINEAR : GL_NEAREST;
  if (mip == D3DTEXF_POINT) minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  else if (mip != D3DTEXF_NONE) minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
  const DWORD mag = ts[D3DTSS_MAGFILTER];
  glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, mag == D3DTEXF_POINT || mag == D3DTEXF_NONE ? GL_NEAREST : GL_LINEAR);
  glSamplerParameteri(s, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressOf(ts[D3DTSS_ADDRESSU])));
  glSamplerParameteri(s, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressOf(ts[D3DTSS_ADDRESSV])));
  float border[4];
  ColorToVec(ts[D3DTSS_BORDERCOLOR], border);
  glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, border);
  glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, AsFloat(ts[D3DTSS_MIPMAPLODBIAS]));
  glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, static_cast<float>(ts[D3DTSS_MAXMIPLEVEL]));
  samplerDirty_[stage] = false;
}

// ---- Draw calls -------------------------------------------------------------------------------

bool Device::PrepareDraw(const VertexLayout& layout) {
  if (targetDirty_) ApplyRenderTarget();
  if (fixedDirty_) ApplyFixedState();
  if (!layoutValid_ || memcmp(&layout, &boundLayout_, sizeof layout) != 0) {
    for (int r = 0; r < kInputRegisters; ++r) {
      const VertexElement& e = layout.reg[r];
      if (e.used) {
        AttribFormat(vao_, static_cast<GLuint>(r), e);
        glEnableVertexArrayAttrib(vao_, static_cast<GLuint>(r));
      } else {
        glDisableVertexArrayAttrib(vao_, static_cast<GLuint>(r));
      }
    }
    boundLayout_ = layout;
    layoutValid_ = true;
    programDirty_ = true;
  }
  for (int s = 0; s < kMaxStreams; ++s) {
    if (streams_[s]) streams_[s]->store().Upload();
  }
  if (streamsStale_) {
    for (int s = 0; s < kMaxStreams; ++s)
      glVertexArrayVertexBuffer(vao_, static_cast<GLuint>(s), streams_[s] ? streams_[s]->store().buffer : 0, 0,
                                static_cast<GLsizei>(strides_[s]));
    streamsStale_ = false;
  }
  if (texturesStale_) {
    for (int s = 0; s < kMaxStages; ++s)
      if (texturesStale_ & (1u << s))
        glBindTextureUnit(static_cast<GLuint>(s), textures_[s] ? AsTexture(textures_[s])->glTexture() : 0);
    texturesStale_ = 0;
  }
  for (int s = 0; s < kMaxStages; ++s)
    if (samplerDirty_[s]) ApplySampler(s);

  if (programDirty_ || !lastProgram_) {
    Program* p = CurrentProgram();
    if (p != lastProgram_) {
      glUseProgram(p->program);
      lastProgram_ = p;
    }
    programDirty_ = false;
  }
  if (!lastProgram_->program) return false;
  UploadUniforms(lastProgram_);
  return true;
}

HRESULT Device::Draw(D3DPRIMITIVETYPE type, UINT count, bool indexed, UINT start) {
  GLenum mode;
  UINT vertices;
  if (!Shape(type, count, &mode, &vertices)) return D3DERR_INVALIDCALL;
  if (condition_ != DeviceCondition::kOperational || count == 0) return D3D_OK;
  context_->Bind();
  // Reads stay inside the buffers: every used stream must hold the vertices drawn.
  VertexLayout layout;
  if (VertexShader* shader = FindShader(shaderHandle_)) {
    layout = shader->layout;
  } else {
    UINT stride = 0;
    if (!LayoutFromFvf(shaderHandle_, &layout, &stride)) return D3DERR_INVALIDCALL;
  }
  // Indexed: the highest vertex the drawn indices reach.
  uint64_t lastVertex = static_cast<uint64_t>(start) + vertices - 1;
  if (indexed) {
    if (!indices_) return D3DERR_INVALIDCALL;
    const UINT size = indices_->indexSize();
    const std::vector<BYTE>& bytes = indices_->store().bytes;
    if ((static_cast<uint64_t>(start) + vertices) * size > bytes.size()) return D3DERR_INVALIDCALL;
    uint32_t highest = 0;
    for (UINT i = start; i < start + vertices; ++i) {
      uint32_t index = 0;
      memcpy(&index, &bytes[static_cast<size_t>(i) * size], size);
      highest = std::max(highest, index);
    }
    lastVertex = static_cast<uint64_t>(highest) + baseVertex_;
  }
  for (int r = 0; r < kInputRegisters; ++r) {
    const VertexElement& e = layout.reg[r];
    if (!e.used) continue;
    VertexBuffer* vb = streams_[e.stream];
    if (!vb || strides_[e.stream] == 0) return D3DERR_INVALIDCALL;
    const uint64_t end = lastVertex * strides_[e.stream] + e.offset + VertexElementSize(e.type);
    if (end > vb->store().bytes.size()) return D3DERR_INVALIDCALL;
  }
  if (!PrepareDraw(layout)) return D3DERR_INVALIDCALL;
  if (indexed) {
    indices_->store().Upload();
    if (indicesStale_) {
      glVertexArrayElementBuffer(vao_, indices_->store().buffer);
      indicesStale_ = false;
    }
    const UINT size = indices_->indexSize();
    glDrawElementsBaseVertex(mode, static_cast<GLsizei>(vertices), size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(static_cast<uintptr_t>(start) * size),
                             static_cast<GLint>(baseVertex_));
  } else {
    glDrawArrays(mode, static_cast<GLint>(start), static_cast<GLsizei>(vertices));
  }
  return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) {
  return Draw(type, count, false, start);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT, UINT, UINT start, UINT count) {
  return Draw(type, count, true, start);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) {
  GLenum mode;
  UINT vertices;
  if (!data || stride == 0 || !Shape(type, count, &mode, &vertices)) return D3DERR_INVALIDCALL;
  // Direct3D 8 leaves stream 0 unset after a UP draw.
  context_->Bind();
  VertexBuffer* up = new VertexBuffer(this, {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, 0, D3DPOOL_SYSTEMMEM,
                                             vertices * stride, 0});
  memcpy(up->store().bytes.data(), data, static_cast<size_t>(vertices) * stride);
  up->store().dirtyBegin = 0, up->store().dirtyEnd = vertices * stride;
  SetStreamSource(0, up, stride);
  up->Release();
  const HRESULT hr = Draw(type, count, false, 0);
  SetStreamSource(0, nullptr, 0);
  return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT count,
                                       const void* indexData, D3DFORMAT indexFormat, const void* data, UINT stride) {
  GLenum mode;
  UINT vertices;
  if (!data || !indexData || stride == 0 || !Shape(type, count, &mode, &vertices)) return D3DERR_INVALIDCALL;
  if (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  context_->Bind();
  const UINT vertexBytes = (minIndex + vertexCount) * stride;
  VertexBuffer* up = new VertexBuffer(this, {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, 0, D3DPOOL_SYSTEMMEM,
                                             vertexBytes, 0});
  memcpy(up->store().bytes.data(), data, vertexBytes);
  up->store().dirtyBegin = 0, up->store().dirtyEnd = vertexBytes;
  const UINT indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
  IndexBuffer* ib = new IndexBuffer(this, {indexFormat, D3DRTYPE_INDEXBUFFER, 0, D3DPOOL_SYSTEMMEM, vertices * indexSize});
  memcpy(ib->store().bytes.data(), indexData, static_cast<size_t>(vertices) * indexSize);
  ib->store().dirtyBegin = 0, ib->store().dirtyEnd = vertices * indexSize;
  IndexBuffer* keptIndices = indices_;
  const UINT keptBase = baseVertex_;
  if (keptIndices) keptIndices->AddRef();
  SetStreamSource(0, up, stride);
  SetIndices(ib, 0);
  up->Release();
  ib->Release();
  const HRESULT hr = Draw(type, count, true, 0);
  SetStreamSource(0, nullptr, 0);
  SetIndices(keptIndices, keptBase);
  if (keptIndices) keptIndices->Release();
  return hr;
}

}  // namespace d3d8
