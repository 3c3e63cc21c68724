// The landscape application: the one application object of the program, derived from the
// shell's SaverShell. It owns every scene object, loads them in a fixed order once the device
// exists, and runs the per-frame update and the fixed render order with its render states.
#pragma once

#include <d3d8.h>
#include <stdint.h>
#include <windows.h>

#include "scene/camera_director.h"
#include "scene/camera_tracks.h"
#include "scene/river.h"
#include "scene/scene_map.h"
#include "scene/shot_fade.h"
#include "scene/sky_box.h"
#include "scene/sun_flare.h"
#include "scene/terrain.h"
#include "scene/waterfall_spray.h"
#include "shell/saver_shell.h"
#include "sound/scene_sound.h"

// Shader time in seconds, read by the vertex shaders through c1; wraps at 1000 pi.
extern float ShaderTime;
// Where the load sequence takes its random seed from: the current time in seconds, unless a
// tool that needs repeatable frames puts its own source here.
extern unsigned (*SceneSeed)();

// The objects of the render order, as bits of SceneSaver::leftOutDraws.
enum SceneObjectDraws : uint32_t {
  kSkyBoxDraws = 1u << 0,
  kSunDraws = 1u << 1,
  kTreeDraws = 1u << 2,
  kModelDraws = 1u << 3,
  kTerrainDraws = 1u << 4,
  kRiverDraws = 1u << 5,
  kSprayDraws = 1u << 6,
  kGrassDraws = 1u << 7,
  kFlareDraws = 1u << 8,
};

class SceneSaver : public SaverShell {
 public:
  SceneSaver();

  // ---- Hooks ----
  void SetSceneDefaults() override;
  void ReadExtraSettings() override;
  void WriteExtraSettings() override;
  void ResetExtraSettings() override;
  void InitExtraConfigControls(HWND dialog) override;
  int HandleExtraConfigMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefaultWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void StartSound() override;
  void StopSound() override;
  void SetDeviceStates(IDirect3DDevice8* device) override;
  int LoadScene(IDirect3DDevice8* device) override;
  int FrameMove(IDirect3DDevice8* device, float elapsed) override;
  int RenderFrame(IDirect3DDevice8* device) override;
  int ReleaseScene() override;
  void ReleaseDeviceObjects() override;
  void RestoreDeviceObjects(IDirect3DDevice8* device) override;

  // The landscape without clearing, fade or overlays (also rendered into the fade at a cut).
  void DrawScene(IDirect3DDevice8* device);

  // ---- Scene objects, in construction order ----
  WaterfallSpray spray;
  SunFlare sun;
  SkyBox skyBox;
  ShotFade shotFade;
  // The camera's view transform while a reset wipes the device's transforms: a shot cut drawn
  // in the next frame's update still looks through the old camera.
  D3DMATRIX viewAcrossReset;
  River river;
  SceneMap sceneMap;
  TrackSet tracks;
  CameraDirector director;
  Terrain terrain;
  float fadeTimer;
  float fadeTimerLimit;
  SceneSound sound;  // the music, and the six effects with their handles
  bool useMoreGrass;
  // Objects whose draw calls DrawScene leaves out, their states still set: 0 in the program; the
  // frame benchmark sets bits to measure what each object costs.
  uint32_t leftOutDraws = 0;

 private:
  static void CutShot(void* context);
  static void DrawSceneInto(void* context, IDirect3DDevice8* device);
};
