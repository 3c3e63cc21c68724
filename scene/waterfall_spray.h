// The falling water of the waterfall: 200 soft camera-facing particles written once into a
// static vertex buffer; shaders\WaterFall.vsh moves each along its parabola, grows and turns it.
#pragma once

#include <d3d8.h>
#include <stdint.h>
#include <windows.h>

#include "media/texture_manager.h"
#include "media/vertex_buffer_pool.h"
#include "scene/scene_math.h"

struct MemoryArchive;

// ---- Types ------------------------------------------------------------------------------

constexpr int kMaxSprayParticles = 1500;
constexpr int kSprayVerticesPerParticle = 6;
// Alpha 45: the shader's soft look, whatever the spawned maximum alpha.
constexpr DWORD kSprayColour = 0x2DFFFFFF;

struct SprayParticle {
  Vec3 position;       // emitter point, where the particle's loop starts
  float unread[4];     // stored by the spawn call, read by no drawing step
  uint8_t active;
  float age;           // 0 at spawn and never advanced
  float lifetime;
  float maximumAlpha;
  float fadeStart;
  float size;
  float startSize;
  float endSize;
};

struct WaterfallSpray {
  SprayParticle particles[kMaxSprayParticles] = {};
  TextureRef texture;
  int activeCount = 0;
  IDirect3DVertexBuffer8* buffer = nullptr;
  SceneVertex quad[6] = {};  // template: a unit quad as two triangles
  DWORD shader = 0;          // 0 when WaterFall.vsh is missing or failed to assemble
  bool bufferFilled = false;
};

struct SpawnValues {
  Vec3 position;
  float lifetime, maximumAlpha, fadeStart, startSize, endSize;
  float unread[4];
};

// ---- Functions ------------------------------------------------------------------------------

void CreateSpray(WaterfallSpray* spray, IDirect3DDevice8* device, MemoryArchive* archive);
// Takes the first inactive slot; does nothing when all 1500 are active.
void SpawnParticle(WaterfallSpray* spray, const SpawnValues& values);
// Writes six vertices per active particle (each with its own random phase) and returns the
// number of particles written; out must hold 6 * 1500 vertices.
int WriteSprayVertices(WaterfallSpray* spray, SceneVertex2* out);
// Fills the buffer on the first call, then draws; without a buffer or shader nothing is drawn.
void DrawSpray(WaterfallSpray* spray, IDirect3DDevice8* device);
