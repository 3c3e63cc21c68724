// The cross-fade that hides a camera cut: the last image of the old shot is rendered into a
// texture and faded out over the new shot. Its render target and depth surface are the scene's
// only default-pool objects, so they are released before a device reset and made again after;
// the captured image waits in system memory meanwhile, so a fade goes on as if nothing happened.
#pragma once

#include <d3d8.h>
#include <stdint.h>
#include <windows.h>

// ---- Types ------------------------------------------------------------------------------

struct ShotFade {
  bool ok = false;  // the render target exists
  float alpha = 0;  // 0 .. 255, opacity of the captured image
  float rate = 20;  // alpha change per time unit
  bool fadeIn = true;
  int32_t quad = -1;
  IDirect3DTexture8* texture = nullptr;
  IDirect3DSurface8* depth = nullptr;
  IDirect3DSurface8* keptImage = nullptr;  // the captured image while the surfaces are gone
  uint8_t red = 255, green = 255, blue = 255;
  // What CreateFade was given, to make the surfaces again after a reset.
  D3DFORMAT colourFormat = D3DFMT_UNKNOWN;
  D3DFORMAT depthFormat = D3DFMT_UNKNOWN;
};

// Draws the scene as the frame does, without clearing, fade or overlays.
typedef void (*SceneDrawer)(void* context, IDirect3DDevice8* device);

// ---- Functions ------------------------------------------------------------------------------

void CreateFade(ShotFade* fade, IDirect3DDevice8* device, D3DFORMAT colourFormat, D3DFORMAT depthFormat);
void RestartFade(ShotFade* fade);
void UpdateFade(ShotFade* fade, float dt);
// The free-running timer that holds a fade for 2 units after each of its resets.
void GateFade(ShotFade* fade, float* fadeTimer, float* fadeTimerLimit, float dt);
void CaptureFrame(ShotFade* fade, IDirect3DDevice8* device, SceneDrawer draw, void* context);
void DrawFade(ShotFade* fade, IDirect3DDevice8* device);
// Drops the surfaces and any kept image for good.
void ReleaseFadeSurfaces(ShotFade* fade);
// Around IDirect3DDevice8::Reset: keep the captured image and drop the default-pool surfaces
// (again harmless when a failed reset repeats it), then make them again with the image.
void ReleaseFadeSurfacesForReset(ShotFade* fade, IDirect3DDevice8* device);
void RestoreFadeSurfaces(ShotFade* fade, IDirect3DDevice8* device);
