// The sky: a fixed textured box drawn around the camera before everything else, with the
// view's translation removed so it never comes nearer. Face textures come from
// "Data/SkyBox.esb", which lists sets of six; the scene draws set 0.
#pragma once

#include <d3d8.h>
#include <stdint.h>
#include <windows.h>

#include "media/texture_manager.h"
#include "media/vertex_buffer_pool.h"

struct MemoryArchive;

// ---- Types ------------------------------------------------------------------------------

constexpr int kSkyBoxFaces = 6;
constexpr int kSkyBoxVertices = 6 * kSkyBoxFaces;
// The shipped file has one set; more are read past.
constexpr int kMaxSkyBoxSets = 8;

struct SkyBoxSet {
  TextureRef faces[kSkyBoxFaces];  // path holds the archive path until the textures load
};

struct SkyBox {
  int32_t vertexBuffer = -1;
  int32_t setCount = 0;
  SkyBoxSet sets[kMaxSkyBoxSets];
};

// ---- Functions ------------------------------------------------------------------------------

// The 36 vertices: faces 0 to 5 at z = +s, z = -s, x = -s, x = +s, top, bottom.
void BuildSkyBoxVertices(SceneVertex out[kSkyBoxVertices]);
void CreateSkyBoxGeometry(SkyBox* sky, IDirect3DDevice8* device);
// Reads only inside the buffer: a set whose six strings are not all there is dropped.
void LoadSkyBox(SkyBox* sky, const BYTE* bytes, DWORD size);
// The same for the file at path on disk; a file that cannot be read leaves the sky box empty.
void LoadSkyBox(SkyBox* sky, const char* path);
void LoadSkyBoxTextures(SkyBox* sky, MemoryArchive* archive);
void DrawSkyBox(SkyBox* sky, IDirect3DDevice8* device, int set);
