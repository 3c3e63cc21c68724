// Music streams and positioned, looping sound effects over the audio library. Samples and
// streams are kept in lists and addressed by index; an index outside a list, or an entry that
// failed to load, makes an operation do nothing.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "sound/audio_library.h"

struct SampleEntry {
  HSAMPLE sample;
  bool loaded;
  HCHANNEL channel;  // 0 until first played
  float position[3];
  float velocity[3];
};

struct StreamEntry {
  HSTREAM stream;
  bool loaded;
};

class SoundSystem {
 public:
  static constexpr int kSampleCapacity = 32;
  static constexpr int kStreamCapacity = 8;
  typedef int (*LibraryLoader)(AudioLibrary* library);

  // The library table and its loader are parameters so that a test can stand in for the library.
  explicit SoundSystem(AudioLibrary* library = &TheAudioLibrary, LibraryLoader loader = LoadAudioLibrary);

  void Start(HWND window);
  void SetVolume(uint8_t newVolume);
  int LoadSampleFromMemory(const void* bytes, DWORD size, DWORD flags);
  int CreateStreamFromMemory(const void* bytes, DWORD size, DWORD flags);
  void PlaySample(int index, bool loop);
  void PlayStream(int index, bool loop);
  void SetSample3DAttributes(int index, float minDistance, float maxDistance, int insideAngle, int outsideAngle,
                             int outsideVolume);
  void SetSample3DPosition(int index, float x, float y, float z, float vx, float vy, float vz);
  void Shutdown();

  int enabled;
  uint8_t volume;
  uint8_t savedVolume;
  SampleEntry samples[kSampleCapacity];
  int sampleCount;
  StreamEntry streams[kStreamCapacity];
  int streamCount;

 private:
  const SampleEntry* LoadedSample(int index) const;
  bool libraryLoaded;
  AudioLibrary* library;
  LibraryLoader loader;
};
