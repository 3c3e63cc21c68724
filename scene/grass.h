// Grass ("Data/grass.egr"): tufts of two crossed quads scattered around patch centres on the
// terrain, stored once in one static vertex buffer per terrain section (16) and bent and shaded
// by shaders\grass.vsh; each section is culled against the view frustum as a whole.
#pragma once

#include <d3d8.h>
#include <stdint.h>
#include <windows.h>

#include <vector>

#include "media/texture_manager.h"
#include "scene/scene_math.h"

struct MemoryArchive;
struct Terrain;

// ---- Types ------------------------------------------------------------------------------

constexpr int kMaxGrassPatches = 150;
constexpr int kGrassSections = 16;
constexpr int kGrassVerticesPerTuft = 12;
// A section is drawn by one DrawPrimitive of 4 triangles per tuft. 65535 triangles in one call
// is what every Direct3D 8 device takes (devices report 0xFFFF or more as MaxPrimitiveCount),
// so a section holds at most 16383 tufts (3.75 MB of vertices), over five times all the grass
// of the shipped scene (2848 nominal tufts, at most 3133 scattered).
constexpr int kMaxSectionTufts = 0xFFFF / 4;
// Scattering stops once every section could be full, so a huge patch count ends quickly.
constexpr int kMaxScatteredTufts = kGrassSections * kMaxSectionTufts;
constexpr DWORD kGrassVertexFvf = D3DFVF_XYZ | D3DFVF_TEX1;
// Tufts are stored at four times their world size; the shader's matrix scales them back.
constexpr float kGrassSpaceScale = 0.25f;

struct GrassPatch {
  float x, y, z;  // centre; y is not used, heights come from the terrain
  int32_t count;  // nominal number of tufts
};

struct GrassVertex {
  float x, y, z;  // grass space
  float u, v;
};
static_assert(sizeof(GrassVertex) == 20);

struct GrassSection {
  Vec3 boxMin, boxMax;
  std::vector<Vec3> tufts;  // base points, world units
  IDirect3DVertexBuffer8* buffer = nullptr;
};

struct GrassField {
  int patchCount = 0;
  GrassPatch patches[kMaxGrassPatches] = {};
  GrassSection sections[kGrassSections];
  TextureRef texture;
  DWORD shader = 0;  // 0 when grass.vsh is missing or failed to assemble
};

// The program's grass.
extern GrassField TheGrass;

// ---- Functions ------------------------------------------------------------------------------

// Copies the patch records; beyond 150, or past the end of the buffer, records are dropped.
void LoadGrassPatches(GrassField* grass, const BYTE* bytes, DWORD size);
// The same for the file at path on disk; a file that cannot be read loads nothing.
void LoadGrassPatches(GrassField* grass, const char* path);
// 1.1 tufts per nominal tuft with UseMoreGrass on, 0.75 with it off (as 32-bit floats).
int TuftCount(int32_t count, bool useMoreGrass);
// The 16 empty sections over the terrain's extent, then the tufts scattered into them; a tuft in
// no section (outside, or exactly on a border) or in a full one is dropped. Two random draws per
// scattered tuft, at most kMaxScatteredTufts of them.
void ScatterGrass(GrassField* grass, const Terrain& terrain, bool useMoreGrass);
// The 12 vertices of one tuft with base point base (world units) and size factor s.
void WriteTuftVertices(Vec3 base, float s, GrassVertex* out);
// Scatter, build the section buffers (one random draw per tuft) and create the shader. A
// section whose buffer cannot be created or locked is left without one and never drawn.
void CreateGrass(GrassField* grass, IDirect3DDevice8* device, MemoryArchive* archive, const Terrain& terrain,
                 bool useMoreGrass);
// t is the scene's shader time in seconds.
void DrawGrass(GrassField* grass, IDirect3DDevice8* device, float t, const Frustum& frustum);
