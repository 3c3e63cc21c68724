// Starting, placing and stopping the landscape's sound from the embedded resources.
#include "sound/scene_sound.h"

namespace {

// Finds sounds among the executable's resources, hands their bytes to the SoundSystem and keeps
// the returned indexes in SceneSound. Starting comes first, because the per-frame update and the
// stop work on the indexes and the loaded library it leaves behind. Each update turns fixed world
// positions into camera-relative ones with the view matrix. The stop must see at least one flag
// set if the start did, or nothing is shut down.
constexpr int kMusicResource = 468;
constexpr int kSecondStreamResource = 486;
// Samples are 3-D; when every playback is busy the one furthest away is taken over.
constexpr DWORD kEffectSampleFlags = BASS_SAMPLE_3D | BASS_SAMPLE_OVER_DIST;
// Positions are refreshed in this order each frame.
constexpr int kUpdateOrder[kEffectSlotCount] = {3, 4, 5, 0, 1, 2};

// The resource's bytes in place, or NULL when it is missing, empty or does not load.
const void* ResourceBytes(int id, const char* type, DWORD* size) {
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(id), type);
  if (resource == nullptr) return nullptr;
  *size = SizeofResource(nullptr, resource);
  if (*size == 0) return nullptr;
  // A loaded resource is part of the mapped module, so the pointer needs no release and stays
  // valid while the module is loaded.
  HGLOBAL loaded = LoadResource(nullptr, resource);
  return loaded != nullptr ? LockResource(loaded) : nullptr;
}

int StartStream(SoundSystem* system, int id) {
  DWORD size = 0;
  const void* bytes = ResourceBytes(id, "SOUND", &size);
  if (bytes == nullptr) return -1;
  int index = system->CreateStreamFromMemory(bytes, size, 0);
  // An index of -1 or an entry that failed to load is ignored by PlayStream, so the result needs
  // no check here.
  system->PlayStream(index, true);
  return index;
}

}  // namespace

const EffectSlot kEffectSlots[kEffectSlotCount] = {
    {483, 15.0f, 0, D3DXVECTOR3(-5.29f, 3.5f, -74.21f)},
    {483, 15.0f, 0, D3DXVECTOR3(-29.89f, 9.0f, 58.39f)},
    {483, 15.0f, 0, D3DXVECTOR3(-48.45f, 6.15f, -50.41f)},
    {484, 35.0f, 35, D3DXVECTOR3(31.1f, 1.25f, -2.58f)},
    {482, 20.0f, 20, D3DXVECTOR3(-33.0f, 0.0f, -3.0f)},
    {482, 20.0f, 20, D3DXVECTOR3(-10.0f, 0.0f, -3.0f)},
};

// Zero is a valid index, so -1 has to mark what was not created.
SceneSound::SceneSound() : musicStream(-1), secondStream(-1) {
  for (int& index : effectSamples) index = -1;
}

void StartSceneSound(SceneSound* sound, bool music, bool effects, int volume, HWND window, LogFile* log) {
  SoundSystem* system = &sound->system;
  if (music || effects) {
    // The volume is stored before Start because Start applies it to the output.
    system->volume = uint8_t(volume);
    system->Start(window);
  }
  if (music) sound->musicStream = StartStream(system, kMusicResource);
  if (music || effects) sound->secondStream = StartStream(system, kSecondStreamResource);
  if (effects) {
    for (int slot = 0; slot < kEffectSlotCount; ++slot) {
      DWORD size = 0;
      const void* bytes = ResourceBytes(kEffectSlots[slot].resourceId, "WAVE", &size);
      // A missing resource leaves its slot at -1, and later position updates for that slot do
      // nothing.
      if (bytes == nullptr) continue;
      int index = system->LoadSampleFromMemory(bytes, size, kEffectSampleFlags);
      sound->effectSamples[slot] = index;
      // Playing comes before the attributes: PlaySample obtains the channel they are applied to.
      system->PlaySample(index, true);
      system->SetSample3DAttributes(index, kEffectSlots[slot].minDistance, 0.0f, 360, 360,
                                    kEffectSlots[slot].outsideVolume);
    }
  }
  if (log != nullptr) log->LogLine("SoundSys Init Comlete.");
}

void UpdateSceneSoundPositions(SceneSound* sound, bool effects, const D3DXMATRIX& view) {
  if (!effects) return;
  for (int slot : kUpdateOrder) {
    D3DXVECTOR3 relative;
    // With a view that only shifts x by 100, the slot at x = 31.1 is placed at 131.1.
    D3DXVec3TransformCoord(&relative, &kEffectSlots[slot].position, &view);
    sound->system.SetSample3DPosition(sound->effectSamples[slot], relative.x, relative.y, relative.z, 0, 0, 0);
  }
}

void StopSceneSound(SceneSound* sound, bool music, bool effects) {
  if (music || effects) sound->system.Shutdown();
}
