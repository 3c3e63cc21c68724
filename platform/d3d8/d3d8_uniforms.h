// The uniforms of the device's GL programs. This table is the one place their names and types
// are written: the program generators declare them from it and the device looks them up by it.
#pragma once

#include <initializer_list>
#include <string>

namespace d3d8 {
namespace uniform {

enum Id {
  // Fixed-function vertex program.
  kWvp, kWv, kNormalMatrix,
  kViewport,  // pixels to NDC: scale x, y, offset x, y
  kDepth,     // MinZ, 1 / (MaxZ - MinZ)
  kMatDiffuse, kMatAmbient, kMatSpecular, kMatEmissive, kMatPower, kAmbient,
  kLightDiffuse, kLightSpecular, kLightAmbient, kLightPosition, kLightDirection, kLightAttenuation, kLightSpot,
  kFog,  // start, end, density
  kTextureMatrix,
  // Fragment program.
  kTextures, kTextureFactor, kFogColor,
  kFogParams,  // start, end, density, 1 = fog by w
  kAlphaRef,
  // Translated vs.1.1 shaders.
  kConstants,
  kCount
};

// The fragment program's uniforms lie between kTextures and kConstants; the rest are vertex ones.
inline constexpr bool InFragmentStage(int id) { return id >= kTextures && id < kConstants; }

struct Info {
  const char* type;
  const char* name;
  int elements;  // 0 for a single value
};

inline constexpr Info kTable[kCount] = {
    {"mat4", "u_wvp", 0},          {"mat4", "u_wv", 0},          {"mat3", "u_normalMatrix", 0},
    {"vec4", "u_viewport", 0},     {"vec2", "u_depth", 0},       {"vec4", "u_matDiffuse", 0},
    {"vec4", "u_matAmbient", 0},   {"vec4", "u_matSpecular", 0}, {"vec4", "u_matEmissive", 0},
    {"float", "u_matPower", 0},    {"vec4", "u_ambient", 0},     {"vec4", "u_lDiffuse", 8},
    {"vec4", "u_lSpecular", 8},    {"vec4", "u_lAmbient", 8},    {"vec4", "u_lPos", 8},
    {"vec4", "u_lDir", 8},         {"vec4", "u_lAtten", 8},      {"vec4", "u_lSpot", 8},
    {"vec4", "u_fog", 0},          {"mat4", "u_texMatrix", 8},   {"sampler2D", "u_tex", 8},
    {"vec4", "u_tfactor", 0},      {"vec4", "u_fogColor", 0},    {"vec4", "u_fogParams", 0},
    {"uint", "u_alphaRef", 0},     {"vec4", "c", 96},
};

// GLSL declarations of `ids`, one line each.
inline void Declare(std::string* glsl, std::initializer_list<Id> ids) {
  for (Id id : ids) {
    const Info& u = kTable[id];
    *glsl += "uniform ";
    *glsl += u.type;
    *glsl += ' ';
    *glsl += u.name;
    if (u.elements) *glsl += '[' + std::to_string(u.elements) + ']';
    *glsl += ";\n";
  }
}

}  // namespace uniform
}  // namespace d3d8
