// Billboard trees ("Data/Billboard.ebl"): one camera-facing quad per tree, grouped into one
// vertex buffer per tree type (ten), written on the first draw; shaders\BillBoard.vsh faces,
// sizes and rocks them. The shared vertex-shader constants of the frame are loaded here too.
#pragma once

#include <d3d8.h>
#include <stdint.h>
#include <windows.h>

#include "media/texture_manager.h"
#include "media/vertex_buffer_pool.h"
#include "scene/scene_math.h"

// ---- Types ------------------------------------------------------------------------------

constexpr int kMaxBillboards = 1000;
constexpr int kTreeTypes = 10;
constexpr int kTreeTypeVertices = 18000;  // room for 3000 quads per type
constexpr DWORD kBillboardRecordSize = 20;

struct BillboardRecord {
  int32_t type;  // 0..9; others are kept but never drawn
  float x, y, z;  // anchor point
  float size;
};

struct TreeType {
  TextureRef texture;
  int32_t buffer = -1;  // vertex-buffer pool handle
  int32_t triangleCount = 0;
};

struct BillboardForest {
  int recordCount = 0;
  BillboardRecord records[kMaxBillboards] = {};
  TreeType types[kTreeTypes];
  DWORD shader = 0;  // 0 when BillBoard.vsh is missing or failed to assemble
  SceneVertex quad[6] = {};
  int drawCalls = 0;  // counts up to 10; the buffers are filled only while it is 0
};

// The program's trees.
extern BillboardForest TheForest;

// ---- Functions ------------------------------------------------------------------------------

// Reads the records (x, y, z, size, type in the file); beyond 1000 or past the buffer they are dropped.
void LoadBillboards(BillboardForest* forest, const BYTE* bytes, DWORD size);
// The same for the file at path on disk; a file that cannot be read loads nothing.
void LoadBillboards(BillboardForest* forest, const char* path);
// The two triangles of the 2 x 2 picture square, its anchor three quarters of the way up.
void BuildBillboardQuad(BillboardForest* forest);
DWORD TreeColour(int32_t type);
// r is the record's random draw; only types 0 to 2 use it.
float TreeSway(int32_t type, float size, float r);
// Writes six vertices per record of type o (one random draw per record) and returns the number
// of quads; stops at capacity quads.
int WriteTreeVertices(const BillboardForest& forest, int o, SceneVertex2* out, int capacity);
// Sets the shared shader constants c0, c1, c4..c7 and c26..c29 (used later by the river and the
// spray), fills the buffers on the first call and draws each type that has quads. t is the
// shader time in seconds; c1 holds (t, 0, 0, 0) afterwards.
void DrawBillboards(BillboardForest* forest, IDirect3DDevice8* device, float t);
