// The ground: a grid of explicitly placed points from "Data/Land.eld", each with one ground
// texture, drawn by texture splatting (opaque where a triangle's corners agree, additive
// per-texture copies over a black base where they differ), and the height queries of the grass.
#pragma once

#include <d3d8.h>
#include <stdint.h>
#include <windows.h>

#include "media/texture_manager.h"
#include "media/vertex_buffer_pool.h"
#include "scene/scene_math.h"

struct MemoryArchive;

// ---- Types ------------------------------------------------------------------------------

constexpr int kMaxTerrainTextures = 50;
// Far above the shipped 15 x 20 grid; a file claiming more keeps the rows that fit.
constexpr int kMaxTerrainPoints = 128 * 128;

struct TerrainTextureSlot {
  char fileName[128];
  TextureRef texture;
};

struct TerrainPoint {
  int32_t textureIndex;
  float x, y, z;
  uint8_t gray;
};

// Triangles of one texture and one pass, three SceneVertexes each.
struct TerrainBuffer {
  IDirect3DVertexBuffer8* buffer;
  int count;
};

struct Terrain {
  int32_t tiling = 0;
  int32_t textureCount = 0;
  TerrainTextureSlot slots[kMaxTerrainTextures] = {};
  int32_t nx = 0, nz = 0;
  TerrainPoint points[kMaxTerrainPoints] = {};
  float sizeX = 0, cellX = 0, sizeZ = 0, cellZ = 0;
  TerrainBuffer solid[kMaxTerrainTextures] = {};
  TerrainBuffer blend[kMaxTerrainTextures] = {};
};

// Where BuildTerrainTriangles writes one texture's triangles of one pass. Triangles beyond
// capacity are counted in wanted but never written.
struct TerrainTarget {
  SceneVertex* vertices;
  int capacity;
  int count;
  int wanted;
};

// ---- Functions ------------------------------------------------------------------------------

// Parses the file (read only inside the buffer; point texture indexes outside the name list
// fall back to the black base) and builds the meshes on the device. Nothing happens to the
// bytes: the caller releases them. A file without a usable grid leaves the terrain empty.
void LoadTerrain(Terrain* terrain, IDirect3DDevice8* device, const BYTE* bytes, DWORD size);
// The same for the file at path on disk; a file that cannot be read leaves the terrain empty.
void LoadTerrain(Terrain* terrain, IDirect3DDevice8* device, const char* path);
// Parsing alone: slots, grid and points.
void ReadTerrain(Terrain* terrain, const BYTE* bytes, DWORD size);
void LoadTerrainTextures(Terrain* terrain, MemoryArchive* archive);
// Creates each texture's buffers at the size its triangles need and fills them.
void BuildTerrainMesh(Terrain* terrain, IDirect3DDevice8* device);
// The splat: targets hold textureCount solid and textureCount blend entries.
void BuildTerrainTriangles(const Terrain& terrain, TerrainTarget* solid, TerrainTarget* blend);
void DrawTerrain(Terrain* terrain, IDirect3DDevice8* device);
void ReleaseTerrain(Terrain* terrain);
float HeightAt(const Terrain& terrain, float x, float z, int level);
Vec3 PointNormal(const Terrain& terrain, int c, int r);
