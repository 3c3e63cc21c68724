// The landscape's sound: music, the valley's ambience and six effects placed in the world,
// started once the scene is loaded, moved with the camera every frame and stopped at the end.
#pragma once

#include <d3dx8.h>
#include <windows.h>

#include "shell/log_file.h"
#include "sound/sound_system.h"

constexpr int kEffectSlotCount = 6;

struct EffectSlot {
  int resourceId;       // "WAVE" resource
  float minDistance;    // full volume inside this distance
  int outsideVolume;    // 0 … 100
  D3DXVECTOR3 position; // world units
};

// The effects in load order: birds in three woods, the waterfall, two places on the river.
extern const EffectSlot kEffectSlots[kEffectSlotCount];

struct SceneSound {
  SceneSound();
  SoundSystem system;
  int musicStream;              // stream indexes, -1 until created
  int secondStream;
  int effectSamples[kEffectSlotCount];  // sample index of each slot, -1 = none
};

// music, effects and volume come from the settings (Music, SFX, MusicVolume).
void StartSceneSound(SceneSound* sound, bool music, bool effects, int volume, HWND window, LogFile* log);
// Gives every effect its position relative to the camera: the listener never moves, so the
// effects turn and fade as the camera flies.
void UpdateSceneSoundPositions(SceneSound* sound, bool effects, const D3DXMATRIX& view);
void StopSceneSound(SceneSound* sound, bool music, bool effects);
