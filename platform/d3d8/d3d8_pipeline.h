// GLSL generation for the fixed-function pipeline: a vertex program per combination of vertex
// format, lighting and texture-coordinate states, and a fragment program per combination of
// texture-stage, alpha-test and fog states. Keys are plain records compared byte for byte, so
// the device caches one stage per key and one program pipeline per key pair.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "d3d8_state.h"
#include "d3d8_vertex_declaration.h"

namespace d3d8 {

// ---- Vertex input -----------------------------------------------------------------------------

// Input registers in Direct3D's fixed-function numbering (D3DVSDE_*); a vs.1.1 shader uses its
// declaration's register numbers, v0 to v15 (D3DVSDE_NORMAL2 has no GL attribute).
constexpr int kInputRegisters = 16;

struct VertexElement {
  uint8_t used;
  uint8_t stream;
  uint8_t type;  // D3DVSDT_*
  uint8_t offset;
};

struct VertexLayout {
  VertexElement reg[kInputRegisters];
  bool pretransformed;  // D3DFVF_XYZRHW
  uint8_t texCoordSize[kMaxStages];  // components of each FVF texture-coordinate set, 0 = absent
};

// The layout of a flexible vertex format in stream 0; false for codes the stand-in cannot draw.
bool LayoutFromFvf(DWORD fvf, VertexLayout* layout, UINT* stride);
// The layout a vertex-shader declaration describes; false for one the stand-in cannot draw.
bool LayoutFromDeclaration(const VertexDeclaration& declaration, VertexLayout* layout);

// ---- Fixed-function vertex program ------------------------------------------------------------

struct VertexKey {
  uint8_t pretransformed, hasNormal, hasDiffuse, hasSpecular;
  uint8_t texCoordSize[kMaxStages];  // per input set, 0 = absent
  uint8_t lighting, normalize, localViewer, specular;
  uint8_t diffuseSource, ambientSource, specularSource, emissiveSource;  // resolved D3DMCS_*
  uint8_t lightType[kMaxLights];  // D3DLIGHTTYPE of each active light, 0 = none
  uint8_t fogMode;                // vertex fog D3DFOG_*, 0 = none
  uint8_t rangeFog;
  uint8_t stageCoordSet[kMaxStages];   // input set each stage's coordinates come from
  uint8_t stageTexGen[kMaxStages];     // D3DTSS_TCI_* >> 16
  uint8_t stageTransform[kMaxStages];  // D3DTTFF count, 0 = no transform
  // Outputs the fragment program reads (the rest are not computed): vs_oTn by bit, vs_oD1, vs_oFog.
  uint8_t texOutputs, specularOutput, fogOutput;
};

// ---- Fragment program -------------------------------------------------------------------------

struct StageKey {
  uint8_t colorOp, colorArg[3], alphaOp, alphaArg[3], resultArg;
  uint8_t textured;   // a texture is bound
  uint8_t coordSet;   // which vs_oT register the stage samples
  uint8_t projected;  // D3DTTFF_PROJECTED: divide by the last coordinate
};

struct FragmentKey {
  StageKey stage[kMaxStages];
  uint8_t stageCount;  // stages up to the first disabled colour operation
  uint8_t alphaFunc;   // D3DCMP_*, 0 = alpha test off
  uint8_t fogMode;     // 0 none, 1 vertex (vs_oFog), 2 + table D3DFOG_* (per pixel)
  uint8_t specularAdd;
};

// What selects one GL program: a translated vs.1.1 shader by its id, or a fixed-function vertex
// key, with the fragment key. Compared and hashed byte for byte, so every byte is set.
struct ProgramKey {
  ProgramKey() { memset(this, 0, sizeof *this); }
  uint32_t shaderId;  // 0 for the fixed-function vertex program
  VertexKey vertex;   // all zero for a shader
  FragmentKey fragment;
  bool operator==(const ProgramKey& other) const { return memcmp(this, &other, sizeof *this) == 0; }
};

struct ProgramKeyHash {
  size_t operator()(const ProgramKey& key) const;
};

// The keys the current state selects. shaderDriven: a vs.1.1 shader writes the vertex outputs,
// so stages sample vs_oT[TEXCOORDINDEX] instead of the fixed-function per-stage coordinates.
void MakeVertexKey(const DeviceState& state, const VertexLayout& layout, VertexKey* key);
void MakeFragmentKey(const DeviceState& state, const bool textured[kMaxStages], bool shaderDriven,
                     FragmentKey* key);
// Narrows a vertex key to the outputs `fragment` reads.
void LimitVertexOutputs(const FragmentKey& fragment, VertexKey* key);

std::string GenerateVertexGlsl(const VertexKey& key);
std::string GenerateFragmentGlsl(const FragmentKey& key);

}  // namespace d3d8
