// The river and the pools below the waterfall ("Data/Road.erd"): flat translucent ribbons along
// cubic Bezier paths, built once on the CPU and undulated and scrolled by shaders\River.vsh.
#pragma once

#include <d3d8.h>
#include <stdint.h>
#include <windows.h>

#include "media/texture_manager.h"
#include "media/vertex_buffer_pool.h"
#include "scene/scene_math.h"

struct MemoryArchive;

// ---- Types ------------------------------------------------------------------------------

constexpr int kMaxRiverStrips = 25;
constexpr int kMaxRiverPoints = 150;
constexpr int kRiverSamplesPerSegment = 55;

struct RiverPoint {
  float x, y, z;
  float width;  // half-width of the ribbon; read on segment-start points only
};

struct RiverStrip {
  bool closed;
  uint16_t pointCount;
  RiverPoint points[kMaxRiverPoints];
  int segmentCount;
  float textureLength;  // world units per texture repeat along the strip
  TextureRef texture;
  int32_t mesh;  // vertex-buffer pool handle of SceneVertexes
  int pairCount;
};

class River {
 public:
  River();

  // ---- Slots, in this order ----
  // Parses the strips and loads their textures from the archive. The caller keeps the bytes.
  virtual HRESULT LoadRiver(IDirect3DDevice8* device, MemoryArchive* archive, const BYTE* bytes, DWORD size);
  virtual HRESULT CreateRiverShader(IDirect3DDevice8* device, MemoryArchive* archive);
  // Builds the meshes during the first two frames after loading.
  virtual HRESULT UpdateRiver(int unused);
  // Draws every strip; without the shader nothing is drawn but the states are left as listed.
  virtual HRESULT RenderRiver(IDirect3DDevice8* device);

  int stripCount;
  int samplesPerSegment;
  int rebuildFrames;
  RiverStrip strips[kMaxRiverStrips];
  DWORD shader;  // 0 when River.vsh is missing or failed to assemble
};

// ---- Functions ------------------------------------------------------------------------------

// Parses the strip records only; texture names go to each strip's texture.path. Strips beyond
// 25 and points beyond 150 are read past and dropped; a truncated record ends the list.
void ReadRiverFile(River* river, const BYTE* bytes, DWORD size);
// Vertices a strip's mesh is created with (more than are written).
int StripVertexCapacity(const RiverStrip& strip, int samplesPerSegment);
// Writes the ribbon of one strip as one triangle strip of vertex pairs and returns the pair
// count; 0 when the strip has fewer than 2 points or no segment, or capacity is too small.
int WriteStripVertices(const RiverStrip& strip, int samplesPerSegment, SceneVertex* out, int capacity);
// (Re)creates the strip's pool buffer and writes the ribbon; a buffer that cannot be created or
// locked leaves pairCount 0, so the strip is not drawn.
void BuildStripMesh(RiverStrip* strip, int samplesPerSegment);
