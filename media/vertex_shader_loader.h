// Vertex shaders of the scene: vs.1.1 source extracted from the media archive, assembled with
// D3DX and created on the device with one of three fixed stream-0 declarations.
#pragma once

#include <d3d8.h>
#include <windows.h>

struct MemoryArchive;

// v0 position, v3 normal, v5 colour, v7 uv0, v8 uv1: the SceneVertex2 layout (44 bytes).
extern const DWORD DeclTwoTex[];
// v0 position, v3 normal, v5 colour, v7 uv0: the SceneVertex layout (36 bytes).
extern const DWORD DeclOneTex[];
// v0 position, v7 uv0 (20 bytes).
extern const DWORD DeclPosTex[];

// Returns the shader handle, or 0 when the source is missing or does not assemble or create;
// the owner then skips the drawing that needs the shader.
DWORD LoadVertexShader(IDirect3DDevice8* device, MemoryArchive& archive, const char* path,
                       const DWORD* declaration);
