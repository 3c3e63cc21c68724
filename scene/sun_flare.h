// The sun and its lens flare: a camera-facing glow at a fixed direction in the sky, drawn after
// the sky box, and over the finished scene a dimmer glow and six coloured rings and discs along
// the line from the sun through the screen centre. Both work in normalised screen space.
#pragma once

#include <d3d8.h>
#include <windows.h>

#include "media/texture_manager.h"
#include "media/vertex_buffer_pool.h"
#include "scene/scene_math.h"

struct MemoryArchive;

// ---- Types ------------------------------------------------------------------------------

constexpr int kSunTextureCount = 4;
constexpr int kFlareElementCount = 6;

struct FlareElement {
  float position;  // along the flare line: negative between centre and sun
  int texture;
  float size;
  int red, green, blue;
};

struct SunFlare {
  float azimuth = 0, elevation = 0, distance = 100;
  IDirect3DVertexBuffer8* quad = nullptr;
  int textureCount = kSunTextureCount;
  TextureRef textures[kSunTextureCount];
  float sunSize = 0.35f, sunGrow = 0.75f, fadeAngle = 22, maxAngle = 32;
  int red = 230, green = 180, blue = 55;
  int elementCount = 0;
  FlareElement elements[kFlareElementCount] = {};
  float angle = 0;  // last off-axis angle of the sun; DrawFlare reuses it for the flare line
};

// Where the sun sprite goes this frame, in viewport fractions (y downwards).
struct SunPlacement {
  bool visible;  // in front of the camera and within maxAngle of the view direction
  float angle;
  float sx, sy;
  float size;
  float x, y, w, h;  // the sprite rectangle
};

// ---- Functions ------------------------------------------------------------------------------

void CreateSunQuad(SunFlare* sun, IDirect3DDevice8* device);
void LoadSunFlare(SunFlare* sun, MemoryArchive* archive);
SunPlacement PlaceSun(const SunFlare& sun, const Matrix4& world, const Matrix4& view, const Matrix4& projection);
// Centre of flare element position p for a sun at (sx, sy); the sun at the centre puts every
// element there too.
void FlareElementCentre(float sx, float sy, float position, float* ex, float* ey);
void WriteViewportQuad(ScreenVertex quad[4], const D3DVIEWPORT8& viewport, float x, float y, float w, float h,
                       DWORD colour, float uLeft, float vTop, float uRight, float vBottom);
HRESULT FillViewportQuad(SunFlare* sun, const D3DVIEWPORT8& viewport, float x, float y, float w, float h,
                         DWORD colour, float uLeft, float vTop, float uRight, float vBottom);
void DrawSun(SunFlare* sun, IDirect3DDevice8* device, float brightness);
void DrawFlare(SunFlare* sun, IDirect3DDevice8* device, float brightness);
void ReleaseSunFlare(SunFlare* sun);
