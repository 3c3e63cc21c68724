// Fixed-function pipeline as GLSL: the vertex program (transforms, Direct3D 8 lighting, vertex
// fog, texture coordinates) and the fragment program (texture stages, specular add, fog, alpha
// test). Formulas follow the Direct3D 8 documentation; where it leaves a case open (a stage
// reading an unset texture) the stage passes the current colour on, as Direct3D 8 drivers do.
#include "d3d8_pipeline.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "d3d8_uniforms.h"

namespace d3d8 {
namespace {

// ---- Helpers ----------------------------------------------------------------------------------

void Append(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats one piece of GLSL and adds it to the end of `out`. The piece is built in a 512-byte
// stack buffer, so a single call can add at most 511 characters and long shader text has to be
// split over several calls. A formatting error adds nothing.
void Append(std::string* out, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // vsnprintf returns the length the complete text would need, not what it wrote, so n can exceed
  // the buffer. A 600-character result is appended as the 511 characters that are there, without
  // the terminating zero.
  if (n > 0) out->append(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
}

}  // namespace

namespace {

// Assigns a register to the current offset and then moves the offset past the element, so the
// order of the calls must be the order of the components in the vertex. The offset is narrowed to
// a byte here; the caller checks the total afterwards.
void Place(VertexLayout* layout, int reg, uint8_t stream, uint8_t type, UINT* offset) {
  layout->reg[reg] = {1, stream, type, static_cast<uint8_t>(*offset)};
  *offset += VertexElementSize(type);
}

bool UsesTexture(DWORD arg) { return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE; }

// Direct3D 8 reads an unset texture nowhere: an operation that needs one passes CURRENT on.
bool NeedsMissingTexture(bool textured, DWORD op, DWORD arg1, DWORD arg2, DWORD arg0) {
  // A disabled operation reads no arguments, so a missing texture cannot matter to it.
  if (textured || op == D3DTOP_DISABLE) return false;
  // An argument counts only if the operation reads it: SELECTARG2 ignores the first and SELECTARG1
  // the second. SELECTARG2 with arguments TEXTURE and DIFFUSE therefore still works without a
  // texture.
  if (UsesTexture(arg1) && op != D3DTOP_SELECTARG2) return true;
  if (UsesTexture(arg2) && op != D3DTOP_SELECTARG1) return true;
  // The third argument is read by these two operations alone, so a TEXTURE left in it by other
  // stage setups is ignored.
  return UsesTexture(arg0) && (op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP);
}

// Falls back to the material when vertex colours are switched off or the vertex lacks the colour
// asked for. GenerateVertexGlsl declares v5 and v6 only if the vertex has them, so without this
// fallback the shader could name an undeclared input.
uint8_t ResolveSource(DWORD source, bool colorVertex, bool hasDiffuse, bool hasSpecular) {
  if (!colorVertex) return D3DMCS_MATERIAL;
  if (source == D3DMCS_COLOR1 && hasDiffuse) return D3DMCS_COLOR1;
  if (source == D3DMCS_COLOR2 && hasSpecular) return D3DMCS_COLOR2;
  return D3DMCS_MATERIAL;
}

// Expects a source already settled by ResolveSource, since it does not check that the vertex has
// v5 or v6.
const char* SourceExpr(uint8_t source, const char* material) {
  if (source == D3DMCS_COLOR1) return "v5";
  if (source == D3DMCS_COLOR2) return "v6";
  return material;
}

const char* CompareOp(uint8_t func) {
  switch (func) {
    case D3DCMP_LESS: return "<";
    case D3DCMP_EQUAL: return "==";
    case D3DCMP_LESSEQUAL: return "<=";
    case D3DCMP_GREATER: return ">";
    case D3DCMP_NOTEQUAL: return "!=";
    case D3DCMP_GREATEREQUAL: return ">=";
  }
  // D3DCMP_NEVER ends up here and has no operator; GenerateFragmentGlsl turns the null into an
  // unconditional discard. D3DCMP_ALWAYS does not get that far, because MakeFragmentKey stores it
  // as 0, meaning no test.
  return nullptr;
}

}  // namespace

// ---- Vertex layouts ---------------------------------------------------------------------------

bool LayoutFromFvf(DWORD fvf, VertexLayout* layout, UINT* stride) {
  // Zeroing marks every register as unused, so the code below needs to fill in only what the
  // format contains. On failure the layout may be left partly filled and the stride is not
  // written.
  memset(layout, 0, sizeof *layout);
  UINT offset = 0;
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  if (position == D3DFVF_XYZRHW) {
    layout->pretransformed = true;
    Place(layout, D3DVSDE_POSITION, 0, D3DVSDT_FLOAT4, &offset);
  } else if (position == D3DFVF_XYZ) {
    Place(layout, D3DVSDE_POSITION, 0, D3DVSDT_FLOAT3, &offset);
  } else if (position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB5) {
    // Blend weights are skipped: the stand-in does no vertex blending.
    Place(layout, D3DVSDE_POSITION, 0, D3DVSDT_FLOAT3, &offset);
    offset += 4 * ((position - D3DFVF_XYZ) / 2);
  } else {
    return false;
  }
  // These four tests follow the fixed order of components in a flexible vertex format. Swapping
  // two of them would give both components wrong offsets.
  if (fvf & D3DFVF_NORMAL) Place(layout, D3DVSDE_NORMAL, 0, D3DVSDT_FLOAT3, &offset);
  if (fvf & D3DFVF_PSIZE) Place(layout, D3DVSDE_PSIZE, 0, D3DVSDT_FLOAT1, &offset);
  if (fvf & D3DFVF_DIFFUSE) Place(layout, D3DVSDE_DIFFUSE, 0, D3DVSDT_D3DCOLOR, &offset);
  if (fvf & D3DFVF_SPECULAR) Place(layout, D3DVSDE_SPECULAR, 0, D3DVSDT_D3DCOLOR, &offset);
  // The field is four bits wide and can hold up to 15, while there are eight coordinate sets,
  // hence the check that follows.
  const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if (sets > 8) return false;
  for (UINT i = 0; i < sets; ++i) {
    // Each set has two bits from bit 16 up, so set 1 uses bits 18 and 19. The codes are not the
    // sizes: a field left at zero means two components, which is the fallback below.
    const DWORD format = (fvf >> (16 + 2 * i)) & 3;
    const uint8_t size = format == D3DFVF_TEXTUREFORMAT1 ? 1 : format == D3DFVF_TEXTUREFORMAT3 ? 3
                         : format == D3DFVF_TEXTUREFORMAT4 ? 4 : 2;
    layout->texCoordSize[i] = size;
    // The FLOAT1 to FLOAT4 type codes are consecutive, so a size of 3 gives FLOAT1 + 2, which is
    // FLOAT3.
    Place(layout, D3DVSDE_TEXCOORD0 + static_cast<int>(i), 0, static_cast<uint8_t>(D3DVSDT_FLOAT1 + size - 1), &offset);
  }
  // Element offsets are stored in a byte, so a larger vertex could not be described.
  if (offset > 255) return false;
  *stride = offset;
  return true;
}

// Fills in the registers alone: pretransformed and texCoordSize stay zero, as a declaration feeds
// a vertex shader and carries no fixed-function meaning. If a register occurs twice in the inputs,
// the later entry replaces the earlier one.
bool LayoutFromDeclaration(const VertexDeclaration& declaration, VertexLayout* layout) {
  memset(layout, 0, sizeof *layout);
  // Tessellator tokens: the stand-in draws no patches.
  if (declaration.tessellatorStream || !declaration.tessellated.empty()) return false;
  for (const DeclaredInput& input : declaration.inputs) {
    // The end of the element is tested, not just its start: a 16-byte element at offset 240 ends
    // at 256 and is refused.
    if (input.stream >= kMaxStreams || input.offset + VertexElementSize(input.type) > 255) return false;
    layout->reg[input.reg] = {1, input.stream, input.type, static_cast<uint8_t>(input.offset)};
  }
  return true;
}

// ---- Keys -------------------------------------------------------------------------------------

size_t ProgramKeyHash::operator()(const ProgramKey& key) const {
  // FNV-1a over the key's bytes.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&key);
  uint64_t hash = 14695981039346656037ull;
  // Padding bytes are hashed as well, so a key must start out zeroed; otherwise two equal states
  // could hash differently and miss the cached program.
  for (size_t i = 0; i < sizeof key; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return static_cast<size_t>(hash);
}

// Records just the states that change the text of the vertex program. Values such as light colours
// and matrices are uniforms and stay out of the key, and fields that do not apply are left at zero
// so that irrelevant state changes do not produce additional programs.
void MakeVertexKey(const DeviceState& state, const VertexLayout& layout, VertexKey* key) {
  memset(key, 0, sizeof *key);
  const auto& rs = state.render;
  key->pretransformed = layout.pretransformed;
  key->hasNormal = layout.reg[D3DVSDE_NORMAL].used;
  key->hasDiffuse = layout.reg[D3DVSDE_DIFFUSE].used;
  key->hasSpecular = layout.reg[D3DVSDE_SPECULAR].used;
  for (int i = 0; i < kMaxStages; ++i) {
    const VertexElement& e = layout.reg[D3DVSDE_TEXCOORD0 + i];
    // Float types are numbered from 0, so FLOAT2 (1) gives 2 components. Other types count as 4
    // and are passed on as the whole vec4.
    key->texCoordSize[i] = e.used ? static_cast<uint8_t>(e.type <= D3DVSDT_FLOAT4 ? e.type + 1 : 4) : 0;
  }
  // Pretransformed vertices get neither lighting nor a vertex fog mode. With fogMode at 0 the
  // generator takes their fog factor from the specular alpha instead.
  if (!layout.pretransformed) {
    key->lighting = rs[D3DRS_LIGHTING] != 0;
    // Table fog takes precedence: once a table mode is set, the fog is worked out per pixel and
    // the vertex mode is ignored.
    if (rs[D3DRS_FOGENABLE] && rs[D3DRS_FOGTABLEMODE] == D3DFOG_NONE)
      key->fogMode = static_cast<uint8_t>(rs[D3DRS_FOGVERTEXMODE] & 3);
    key->rangeFog = key->fogMode && rs[D3DRS_RANGEFOGENABLE];
  }
  // Without lighting these fields stay zero, so changing a material source or the local viewer on
  // unlit geometry keeps the same program.
  if (key->lighting) {
    key->normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
    key->localViewer = rs[D3DRS_LOCALVIEWER] != 0;
    key->specular = rs[D3DRS_SPECULARENABLE] != 0;
    const bool colorVertex = rs[D3DRS_COLORVERTEX] != 0;
    key->diffuseSource = ResolveSource(rs[D3DRS_DIFFUSEMATERIALSOURCE], colorVertex, key->hasDiffuse, key->hasSpecular);
    key->ambientSource = ResolveSource(rs[D3DRS_AMBIENTMATERIALSOURCE], colorVertex, key->hasDiffuse, key->hasSpecular);
    key->specularSource =
        ResolveSource(rs[D3DRS_SPECULARMATERIALSOURCE], colorVertex, key->hasDiffuse, key->hasSpecular);
    key->emissiveSource =
        ResolveSource(rs[D3DRS_EMISSIVEMATERIALSOURCE], colorVertex, key->hasDiffuse, key->hasSpecular);
    int active = 0;
    // Enabled lights are packed together. With slots 0 and 3 enabled they become entries 0 and 1,
    // and the generated code indexes the light uniforms by entry, so those arrays must be filled
    // in this same order. Enabled lights beyond kMaxLights are dropped.
    for (const LightSlot& slot : state.lights)
      if (slot.enabled && active < kMaxLights) key->lightType[active++] = static_cast<uint8_t>(slot.light.Type);
  }
  for (int s = 0; s < kMaxStages; ++s) {
    // One value holds two things: the input set in the low bits and the generation mode from bit
    // 16. For example, 0x00020001 means set 1 and mode 2, the camera-space position.
    const DWORD index = state.stage[s][D3DTSS_TEXCOORDINDEX];
    key->stageCoordSet[s] = static_cast<uint8_t>(index & 7);
    key->stageTexGen[s] = layout.pretransformed ? 0 : static_cast<uint8_t>((index >> 16) & 3);
    const DWORD flags = state.stage[s][D3DTSS_TEXTURETRANSFORMFLAGS];
    // The mask keeps the component count and drops the projection flag, which MakeFragmentKey
    // picks up. Flags of 0x103 give 3 here.
    key->stageTransform[s] = layout.pretransformed ? 0 : static_cast<uint8_t>(flags & 7);
  }
}

// Turns stage, fog and alpha-test states into the fragment key. Stages are read up to the first
// disabled colour operation, and later ones stay zero so that leftover settings there do not
// select a different program.
void MakeFragmentKey(const DeviceState& state, const bool textured[kMaxStages], bool shaderDriven,
                     FragmentKey* key) {
  memset(key, 0, sizeof *key);
  const auto& rs = state.render;
  int count = 0;
  for (; count < kMaxStages; ++count) {
    const auto& ts = state.stage[count];
    if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
    StageKey& k = key->stage[count];
    k.textured = textured[count];
    DWORD cop = ts[D3DTSS_COLOROP], c1 = ts[D3DTSS_COLORARG1], c2 = ts[D3DTSS_COLORARG2], c0 = ts[D3DTSS_COLORARG0];
    DWORD aop = ts[D3DTSS_ALPHAOP], a1 = ts[D3DTSS_ALPHAARG1], a2 = ts[D3DTSS_ALPHAARG2], a0 = ts[D3DTSS_ALPHAARG0];
    // Colour and alpha are judged separately, so a missing texture may replace one and leave the
    // other. MODULATE of TEXTURE and DIFFUSE without a texture becomes SELECTARG1 of CURRENT,
    // which hands on the colour of the previous stage.
    if (NeedsMissingTexture(k.textured, cop, c1, c2, c0)) cop = D3DTOP_SELECTARG1, c1 = D3DTA_CURRENT;
    if (NeedsMissingTexture(k.textured, aop, a1, a2, a0)) aop = D3DTOP_SELECTARG1, a1 = D3DTA_CURRENT;
    k.colorOp = static_cast<uint8_t>(cop);
    k.colorArg[0] = static_cast<uint8_t>(c0);
    k.colorArg[1] = static_cast<uint8_t>(c1);
    k.colorArg[2] = static_cast<uint8_t>(c2);
    k.alphaOp = static_cast<uint8_t>(aop);
    k.alphaArg[0] = static_cast<uint8_t>(a0);
    k.alphaArg[1] = static_cast<uint8_t>(a1);
    k.alphaArg[2] = static_cast<uint8_t>(a2);
    k.resultArg = static_cast<uint8_t>(ts[D3DTSS_RESULTARG] == D3DTA_TEMP ? D3DTA_TEMP : D3DTA_CURRENT);
    // The fixed-function vertex program has already routed the chosen input set to the output
    // numbered like the stage, so applying TEXCOORDINDEX again here would route it twice. A vertex
    // shader does no such routing.
    k.coordSet = shaderDriven ? static_cast<uint8_t>(ts[D3DTSS_TEXCOORDINDEX] & 7) : static_cast<uint8_t>(count);
    const DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
    // Holds the number of coordinates and not just a flag, because the generator derives the
    // divisor from it: flags of 0x103 store 3, and the third component becomes the divisor.
    k.projected = (flags & D3DTTFF_PROJECTED) ? static_cast<uint8_t>(flags & 7) : 0;
    // An untextured stage samples nothing, so its coordinate settings are cleared to avoid keys
    // that differ without effect.
    if (!k.textured) k.coordSet = k.projected = 0;
  }
  key->stageCount = static_cast<uint8_t>(count);
  // A test that passes everything is stored like a disabled one, which saves the comparison in the
  // shader.
  if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS)
    key->alphaFunc = static_cast<uint8_t>(rs[D3DRS_ALPHAFUNC]);
  // Value 1 is taken by the interpolated vertex factor, so table modes are shifted by 2:
  // D3DFOG_LINEAR (3) is stored as 5 and the generator subtracts the 2 again.
  if (rs[D3DRS_FOGENABLE]) {
    if (rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE)
      key->fogMode = static_cast<uint8_t>(2 + (rs[D3DRS_FOGTABLEMODE] & 3));
    else
      key->fogMode = 1;
  }
  key->specularAdd = rs[D3DRS_SPECULARENABLE] != 0;
}

// Needs a finished fragment key, and must run before the vertex key is used for a lookup or for
// generation, since it changes the key's bytes. Until it has run, the zeroed masks would make the
// vertex program omit its texture coordinates.
void LimitVertexOutputs(const FragmentKey& fragment, VertexKey* key) {
  key->texOutputs = 0;
  key->specularOutput = fragment.specularAdd;
  key->fogOutput = fragment.fogMode == 1;
  for (int s = 0; s < fragment.stageCount; ++s) {
    const StageKey& k = fragment.stage[s];
    // Stages sharing a coordinate register set the same bit. In the fixed-function case coordSet
    // equals the stage number, which is how GenerateVertexGlsl reads these bits.
    if (k.textured) key->texOutputs |= static_cast<uint8_t>(1u << k.coordSet);
    for (int a = 0; a < 3; ++a)
      if ((k.colorArg[a] & D3DTA_SELECTMASK) == D3DTA_SPECULAR || (k.alphaArg[a] & D3DTA_SELECTMASK) == D3DTA_SPECULAR)
        key->specularOutput = 1;
  }
}

// ---- Vertex GLSL ------------------------------------------------------------------------------

std::string GenerateVertexGlsl(const VertexKey& k) {
  std::string s = "#version 450 core\n";
  // Attribute locations are the Direct3D register numbers: 0 position, 3 normal, 5 and 6 the
  // colours, 7 onward the texture coordinates. The code that sets up the vertex arrays has to use
  // the same numbers.
  s += "layout(location = 0) in vec4 v0;\n";
  if (k.hasNormal) s += "layout(location = 3) in vec4 v3;\n";
  if (k.hasDiffuse) s += "layout(location = 5) in vec4 v5;\n";
  if (k.hasSpecular) s += "layout(location = 6) in vec4 v6;\n";
  for (int i = 0; i < kMaxStages; ++i)
    if (k.texCoordSize[i]) Append(&s, "layout(location = %d) in vec4 v%d;\n", 7 + i, 7 + i);
  uniform::Declare(&s, {uniform::kWvp, uniform::kWv, uniform::kNormalMatrix, uniform::kViewport, uniform::kDepth,
                        uniform::kMatDiffuse, uniform::kMatAmbient, uniform::kMatSpecular, uniform::kMatEmissive,
                        uniform::kMatPower, uniform::kAmbient, uniform::kLightDiffuse, uniform::kLightSpecular,
                        uniform::kLightAmbient, uniform::kLightPosition, uniform::kLightDirection,
                        uniform::kLightAttenuation, uniform::kLightSpot, uniform::kFog, uniform::kTextureMatrix});
  // The outputs are declared in full for any key, matching the fixed list of inputs in the
  // fragment program, so that vertex and fragment programs can be paired freely.
  s +=
      "out vec4 vs_oD0, vs_oD1;\n"
      "out vec4 vs_oT0, vs_oT1, vs_oT2, vs_oT3, vs_oT4, vs_oT5, vs_oT6, vs_oT7;\n"
      "out float vs_oFog;\n"
      "void main() {\n";
  // A vertex with rhw 0.5 gets w = 2; the position is multiplied by 2 and the GPU's division by w
  // restores it. An rhw of 0 would divide by zero and is treated as w = 1. P and N are given
  // constants so that both branches define them.
  if (k.pretransformed) {
    // Screen-space pixels back to clip space; w = 1 / rhw keeps perspective-correct interpolation.
    s +=
        "  float w = v0.w == 0.0 ? 1.0 : 1.0 / v0.w;\n"
        "  vec2 ndc = v0.xy * u_viewport.xy + u_viewport.zw;\n"
        "  gl_Position = vec4(ndc * w, (v0.z - u_depth.x) * u_depth.y * w, w);\n"
        "  vec3 P = vec3(0.0);\n  vec3 N = vec3(0.0, 0.0, 1.0);\n";
  } else {
    // P and N are in camera space, where the viewer sits at the origin. Lighting, fog and
    // coordinate generation below all work in that space.
    s +=
        "  vec4 pos = vec4(v0.xyz, 1.0);\n"
        "  gl_Position = u_wvp * pos;\n"
        "  vec3 P = (u_wv * pos).xyz;\n";
    // A zero normal makes every N·L zero, so a lit vertex without a normal receives ambient and
    // emissive light but no diffuse or specular.
    s += k.hasNormal ? "  vec3 N = u_normalMatrix * v3.xyz;\n" : "  vec3 N = vec3(0.0);\n";
    // Normalising a zero vector is undefined in GLSL, so the constant used for a missing normal is
    // left alone.
    if (k.normalize && k.hasNormal) s += "  N = normalize(N);\n";
  }
  // Defaults for absent colours: white leaves a modulated texture unchanged and black adds
  // nothing. Lighting, if on, overwrites both outputs further down.
  s += k.hasDiffuse ? "  vs_oD0 = v5;\n" : "  vs_oD0 = vec4(1.0);\n";
  s += k.hasSpecular ? "  vs_oD1 = v6;\n" : "  vs_oD1 = vec4(0.0);\n";
  if (k.lighting) {
    Append(&s, "  vec4 Cd = %s, Ca = %s, Cs = %s, Ce = %s;\n", SourceExpr(k.diffuseSource, "u_matDiffuse"),
           SourceExpr(k.ambientSource, "u_matAmbient"), SourceExpr(k.specularSource, "u_matSpecular"),
           SourceExpr(k.emissiveSource, "u_matEmissive"));
    s += "  vec3 amb = vec3(0.0), diff = vec3(0.0), spec = vec3(0.0);\n";
    // The camera is at the origin, so -P points from the vertex to the viewer. Without a local
    // viewer one constant direction serves for all vertices, which saves a normalisation.
    s += k.localViewer ? "  vec3 V = normalize(-P);\n" : "  vec3 V = vec3(0.0, 0.0, -1.0);\n";
    for (int i = 0; i < kMaxLights; ++i) {
      const uint8_t type = k.lightType[i];
      if (!type) continue;
      // The braces give each light its own scope, so L, att and the other names can be declared
      // again for the next one.
      s += "  {\n";
      if (type == D3DLIGHT_DIRECTIONAL) {
        // u_lDir is used as the vector from the surface towards the light, the opposite of the way
        // the light travels. The spot test below relies on the same sign.
        Append(&s, "    vec3 L = u_lDir[%d].xyz;\n    float att = 1.0;\n", i);
      } else {
        // Attenuation 1 / (a0 + a1 d + a2 d^2), nothing beyond the range.
        Append(&s,
               "    vec3 d = u_lPos[%d].xyz - P;\n    float dist = length(d);\n    vec3 L = d / max(dist, 1e-20);\n"
               "    float att = dist > u_lAtten[%d].w ? 0.0 :\n"
               "        1.0 / max(u_lAtten[%d].x + u_lAtten[%d].y * dist + u_lAtten[%d].z * dist * dist, 1e-20);\n",
               i, i, i, i, i);
        // rho is full strength above u_lSpot.x, zero at or below u_lSpot.y, and falls off in
        // between. With x = 0.9, y = 0.7 and rho = 0.8 the fraction is 0.5, raised to the power in
        // z.
        if (type == D3DLIGHT_SPOT)
          Append(&s,
                 "    float rho = dot(L, u_lDir[%d].xyz);\n"
                 "    att *= rho > u_lSpot[%d].x ? 1.0 : rho <= u_lSpot[%d].y ? 0.0 :\n"
                 "        pow(clamp((rho - u_lSpot[%d].y) / max(u_lSpot[%d].x - u_lSpot[%d].y, 1e-20), 0.0, 1.0),"
                 " u_lSpot[%d].z);\n",
                 i, i, i, i, i, i, i);
      }
      Append(&s,
             "    float NdotL = max(dot(N, L), 0.0);\n"
             "    amb += att * u_lAmbient[%d].rgb;\n"
             "    diff += att * NdotL * u_lDiffuse[%d].rgb;\n",
             i, i);
      // Highlights use the half vector between viewer and light. The N·L test suppresses them on
      // surfaces facing away from the light, where the half vector alone could still give a
      // positive value.
      if (k.specular)
        Append(&s,
               "    if (NdotL > 0.0) spec += att * pow(max(dot(N, normalize(V + L)), 0.0), u_matPower) *"
               " u_lSpecular[%d].rgb;\n",
               i);
      s += "  }\n";
    }
    // Alpha comes from the diffuse source alone, and lights do not affect it. The specular output
    // is given alpha 0, replacing any vertex alpha stored there before.
    s +=
        "  vs_oD0 = clamp(vec4(Ce.rgb + Ca.rgb * (u_ambient.rgb + amb) + Cd.rgb * diff, Cd.a), 0.0, 1.0);\n"
        "  vs_oD1 = clamp(vec4(Cs.rgb * spec, 0.0), 0.0, 1.0);\n";
  }
  if (!k.fogOutput) {
    s += "  vs_oFog = 1.0;\n";
  } else if (k.fogMode) {
    // Range fog measures the true distance from the camera, plain fog just the depth, so with
    // plain fog an object's fog changes as the camera turns.
    s += k.rangeFog ? "  float fd = length(P);\n" : "  float fd = P.z;\n";
    // The factor is 1 without fog and 0 in full fog. With a start of 10, an end of 50 and a
    // distance of 20 it is (50 - 20) / 40 = 0.75.
    if (k.fogMode == D3DFOG_LINEAR)
      s += "  vs_oFog = clamp((u_fog.y - fd) / (u_fog.y - u_fog.x), 0.0, 1.0);\n";
    else if (k.fogMode == D3DFOG_EXP)
      s += "  vs_oFog = clamp(exp(-u_fog.z * fd), 0.0, 1.0);\n";
    else
      s += "  vs_oFog = clamp(exp(-(u_fog.z * fd) * (u_fog.z * fd)), 0.0, 1.0);\n";
  } else {
    // Without vertex fog Direct3D takes the fog factor from the specular alpha.
    s += k.hasSpecular ? "  vs_oFog = v6.a;\n" : "  vs_oFog = 1.0;\n";
  }
  for (int st = 0; st < kMaxStages; ++st) {
    // A bit here stands for a stage, and stage st writes vs_oT of the same number, whichever input
    // set it reads.
    if (!(k.texOutputs & (1u << st))) continue;
    const int set = k.stageCoordSet[st];
    std::string coord;
    switch (k.stageTexGen[st]) {
      case 1: coord = "vec4(N, 1.0)"; break;
      case 2: coord = "vec4(P, 1.0)"; break;
      case 3: coord = "vec4(reflect(normalize(P), N), 1.0)"; break;
      default: {
        // Direct3D pads coordinates so that a 2-D set's translation sits in the third row.
        char buffer[64];
        // With two components the vector is (u, v, 1, 0), so the matrix column multiplied by the 1
        // acts as the translation. A stage whose set is absent from the vertex gets constant
        // coordinates instead of an undeclared input.
        const int size = k.texCoordSize[set];
        if (size == 0) snprintf(buffer, sizeof buffer, "vec4(0.0, 0.0, 0.0, 1.0)");
        else if (size == 1) snprintf(buffer, sizeof buffer, "vec4(v%d.x, 1.0, 0.0, 0.0)", 7 + set);
        else if (size == 2) snprintf(buffer, sizeof buffer, "vec4(v%d.xy, 1.0, 0.0)", 7 + set);
        else if (size == 3) snprintf(buffer, sizeof buffer, "vec4(v%d.xyz, 1.0)", 7 + set);
        else snprintf(buffer, sizeof buffer, "v%d", 7 + set);
        coord = buffer;
      }
    }
    // The count serves as an on/off switch here; the full matrix is applied whatever its value.
    if (k.stageTransform[st])
      Append(&s, "  vs_oT%d = u_texMatrix[%d] * %s;\n", st, st, coord.c_str());
    else
      Append(&s, "  vs_oT%d = %s;\n", st, coord.c_str());
  }
  s += "}\n";
  return s;
}

// ---- Fragment GLSL ----------------------------------------------------------------------------

namespace {

// Builds the expression for one argument, applying replication before complement. For stage 1,
// TEXTURE with both modifiers gives "(vec4(1.0) - vec4(tex1.a)).rgb". The result binds as a single
// term, so Operation can join arguments without adding parentheses. Unknown selectors read the
// current colour.
std::string Arg(uint8_t arg, int stage, bool alpha) {
  std::string base;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: base = "vs_oD0"; break;
    case D3DTA_CURRENT: base = "cur"; break;
    case D3DTA_TEXTURE: base = "tex" + std::to_string(stage); break;
    case D3DTA_TFACTOR: base = "u_tfactor"; break;
    case D3DTA_SPECULAR: base = "vs_oD1"; break;
    case D3DTA_TEMP: base = "tmp"; break;
    default: base = "cur";
  }
  if (arg & D3DTA_ALPHAREPLICATE) base = "vec4(" + base + ".a)";
  if (arg & D3DTA_COMPLEMENT) base = "(vec4(1.0) - " + base + ")";
  return base + (alpha ? ".a" : ".rgb");
}

// Operations whose result stays in 0..1 when their arguments do, as every argument does (the
// stages saturate their results): they need no clamp.
bool StaysInRange(uint8_t op) {
  // ADDSMOOTH belongs here because a1 + a2 * (1 - a1) cannot pass 1: 0.6 and 0.5 give 0.8.
  // BLENDTEXTUREALPHAPM does not, as its first argument is added at full strength.
  switch (op) {
    case D3DTOP_SELECTARG1: case D3DTOP_SELECTARG2: case D3DTOP_MODULATE: case D3DTOP_ADDSMOOTH:
    case D3DTOP_BLENDDIFFUSEALPHA: case D3DTOP_BLENDTEXTUREALPHA: case D3DTOP_BLENDFACTORALPHA:
    case D3DTOP_BLENDCURRENTALPHA: case D3DTOP_LERP:
      return true;
  }
  return false;
}

// One texture operation on colour (alpha false) or alpha. Results saturate, as the fixed
// function units do.
std::string Operation(uint8_t op, const uint8_t args[3], int stage, bool alpha) {
  const std::string a0 = Arg(args[0], stage, alpha), a1 = Arg(args[1], stage, alpha), a2 = Arg(args[2], stage, alpha);
  const std::string t = "tex" + std::to_string(stage);
  const char* one = alpha ? "1.0" : "vec3(1.0)";
  const char* half = alpha ? "0.5" : "vec3(0.5)";
  // The operations that mix colour and alpha of the first argument need both forms of it, so the
  // replicate modifier is removed to get the real colour back. A complement stays in effect in
  // both.
  const std::string a1full = Arg(args[1] & ~D3DTA_ALPHAREPLICATE, stage, false);
  const std::string a1alpha = Arg(args[1], stage, true);
  switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return "2.0 * " + a1 + " * " + a2;
    case D3DTOP_MODULATE4X: return "4.0 * " + a1 + " * " + a2;
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - " + half;
    case D3DTOP_ADDSIGNED2X: return "2.0 * (" + a1 + " + " + a2 + " - " + half + ")";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " * (" + one + " - " + a1 + ")";
    // mix returns its second value at weight 1, so the order a2, a1 makes the alpha the share of
    // the first argument.
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", vs_oD0.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + t + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", u_tfactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - " + t + ".a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", cur.a)";
    // This and the next three operations combine a colour with an alpha and make sense for colour
    // only; used for alpha they return the first argument.
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
      return alpha ? a1 : a1full + " + " + a1alpha + " * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA:
      return alpha ? a1 : a1full + " * " + a2 + " + " + a1alpha;
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
      return alpha ? a1 : "(1.0 - " + a1alpha + ") * " + a2 + " + " + a1full;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
      return alpha ? a1 : "(vec3(1.0) - " + a1full + ") * " + a2 + " + " + a1alpha;
    // Arguments of 0..1 stand for -1..1, and the factor 4 comes from doubling both sides. Two
    // vectors (0.5, 0.5, 1.0) give 4 * 0.25 = 1. The alpha version also uses the colour
    // components.
    case D3DTOP_DOTPRODUCT3: {
      const std::string c1 = Arg(args[1], stage, false), c2 = Arg(args[2], stage, false);
      const std::string dot = "4.0 * dot(" + c1 + " - vec3(0.5), " + c2 + " - vec3(0.5))";
      return alpha ? dot : "vec3(" + dot + ")";
    }
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    // The third argument is the weight of the first: at 0.25 the result is a quarter of a1 and
    // three quarters of a2.
    case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
  }
  // PREMODULATE and the bump-mapping operations have no source here: pass the current value.
  return alpha ? "cur.a" : "cur.rgb";
}

}  // namespace

// Writes the stages in order, with cur and tmp carrying results from one to the next, then
// specular add, fog and alpha test. cur starts as the diffuse colour, which is what CURRENT means
// in the first stage.
std::string GenerateFragmentGlsl(const FragmentKey& k) {
  std::string s =
      "#version 450 core\n"
      "in vec4 vs_oD0, vs_oD1;\n"
      "in vec4 vs_oT0, vs_oT1, vs_oT2, vs_oT3, vs_oT4, vs_oT5, vs_oT6, vs_oT7;\n"
      "in float vs_oFog;\n";
  uniform::Declare(&s, {uniform::kTextures, uniform::kTextureFactor, uniform::kFogColor, uniform::kFogParams,
                        uniform::kAlphaRef});
  s +=
      "layout(location = 0) out vec4 fragColor;\n"
      "void main() {\n"
      "  vec4 cur = vs_oD0;\n"
      "  vec4 tmp = vec4(0.0);\n";
  for (int st = 0; st < k.stageCount; ++st) {
    const StageKey& sk = k.stage[st];
    if (sk.textured) {
      // A count of 3 divides x and y by component 2. With a count of 0 or 1 there is no separate
      // coordinate to divide by, so the lookup is plain.
      if (sk.projected >= 2)
        Append(&s, "  vec4 tex%d = texture(u_tex[%d], vs_oT%d.xy / vs_oT%d[%d]);\n", st, st, sk.coordSet, sk.coordSet,
               sk.projected - 1);
      else
        Append(&s, "  vec4 tex%d = texture(u_tex[%d], vs_oT%d.xy);\n", st, st, sk.coordSet);
    } else {
      // Keeps texN defined for operations that use the texture's alpha without naming TEXTURE as
      // an argument. For BLENDTEXTUREALPHA the value 1 selects the first argument.
      Append(&s, "  vec4 tex%d = vec4(1.0);\n", st);
    }
    const std::string color = Operation(sk.colorOp, sk.colorArg, st, false);
    // With the alpha operation disabled the current alpha is carried along, also into tmp when
    // that is the target.
    const std::string alpha =
        sk.alphaOp == D3DTOP_DISABLE ? std::string("cur.a") : Operation(sk.alphaOp, sk.alphaArg, st, true);
    const char* target = sk.resultArg == D3DTA_TEMP ? "tmp" : "cur";
    if (StaysInRange(sk.colorOp))
      Append(&s, "  {\n    vec3 c = %s;\n", color.c_str());
    else
      Append(&s, "  {\n    vec3 c = clamp(%s, 0.0, 1.0);\n", color.c_str());
    if (sk.alphaOp == D3DTOP_DISABLE || StaysInRange(sk.alphaOp))
      Append(&s, "    float a = %s;\n", alpha.c_str());
    else
      Append(&s, "    float a = clamp(%s, 0.0, 1.0);\n", alpha.c_str());
    // Written after both c and a are known: assigning the colour first is avoided so that the
    // alpha expression sees cur and tmp as they were before this stage.
    Append(&s, "    %s = vec4(c, a);\n  }\n", target);
  }
  if (k.specularAdd) s += "  cur.rgb = clamp(cur.rgb + vs_oD1.rgb, 0.0, 1.0);\n";
  if (k.fogMode == 1) {
    s += "  float f = clamp(vs_oFog, 0.0, 1.0);\n";
  } else if (k.fogMode >= 2) {
    // gl_FragCoord.w holds 1 / w, so its inverse is the clip-space w, used for fog by eye
    // distance. Otherwise the depth-buffer value in 0..1 is used, and fog start and end must be on
    // that same scale.
    s += "  float fd = u_fogParams.w != 0.0 ? 1.0 / gl_FragCoord.w : gl_FragCoord.z;\n";
    const int mode = k.fogMode - 2;
    if (mode == D3DFOG_LINEAR)
      s += "  float f = clamp((u_fogParams.y - fd) / (u_fogParams.y - u_fogParams.x), 0.0, 1.0);\n";
    else if (mode == D3DFOG_EXP)
      s += "  float f = clamp(exp(-u_fogParams.z * fd), 0.0, 1.0);\n";
    else
      s += "  float f = clamp(exp(-(u_fogParams.z * fd) * (u_fogParams.z * fd)), 0.0, 1.0);\n";
  }
  // A factor of 1 keeps the pixel and 0 gives pure fog colour. Alpha is left out, so the alpha
  // test below is not influenced by fog.
  if (k.fogMode) s += "  cur.rgb = mix(u_fogColor.rgb, cur.rgb, f);\n";
  if (k.alphaFunc) {
    // Direct3D compares the alpha as an 8-bit value against ALPHAREF.
    const char* op = CompareOp(k.alphaFunc);
    // Adding 0.5 before truncation rounds to the nearest step: alpha 0.5 becomes 127.5 + 0.5 =
    // 128. The condition is negated because the operator describes the pixels that pass.
    if (op)
      Append(&s, "  uint a8 = uint(clamp(cur.a, 0.0, 1.0) * 255.0 + 0.5);\n  if (!(a8 %s u_alphaRef)) discard;\n", op);
    else
      s += "  discard;\n";  // D3DCMP_NEVER
  }
  s += "  fragColor = cur;\n}\n";
  return s;
}

}  // namespace d3d8
