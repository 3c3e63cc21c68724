// Sound system: start-up with the fallback to silence, the sample and stream lists, playback
// and 3-D placement, and shutdown with the output volume put back.
#include "sound/sound_system.h"

#include <string.h>

namespace {

constexpr DWORD kOutputFrequency = 44100;

}  // namespace

SoundSystem::SoundSystem(AudioLibrary* library, LibraryLoader loader)
    : enabled(1), volume(100), savedVolume(100), samples(), sampleCount(0), streams(), streamCount(0),
      libraryLoaded(false), library(library), loader(loader) {}

void SoundSystem::Start(HWND window) {
  // A library that cannot be written or loaded is treated like output that cannot be opened.
  libraryLoaded = loader(library) != 0;
  if (!libraryLoaded) {
    enabled = 0;
    return;
  }
  if (library->Init(1, kOutputFrequency, BASS_DEVICE_3D, window, nullptr)) {
    library->Start();
    savedVolume = uint8_t(library->GetVolume() & 0xFF);
    SetVolume(volume);
  } else if (library->ErrorGetCode() != BASS_ERROR_NO3D) {
    // No output at all: the system is off for the run, and since no shutdown will follow,
    // the library is unloaded and its temporary copy removed now rather than left behind.
    enabled = 0;
    UnloadAudioLibrary(library);
    libraryLoaded = false;
    return;
  }
  library->Set3DFactors(-1.0f, 1.0f, -1.0f);
  library->Apply3D();
}

void SoundSystem::SetVolume(uint8_t newVolume) {
  if (!enabled || !libraryLoaded) return;
  volume = newVolume;
  library->SetVolume(newVolume);
}

int SoundSystem::LoadSampleFromMemory(const void* bytes, DWORD size, DWORD flags) {
  // A full list cannot take another entry: the caller gets an index that refers to nothing.
  if (sampleCount >= kSampleCapacity) return -1;
  SampleEntry& entry = samples[sampleCount];
  memset(&entry, 0, sizeof(entry));
  if (libraryLoaded) entry.sample = library->SampleLoad(TRUE, bytes, 0, size, 1, flags);
  entry.loaded = entry.sample != 0;
  return sampleCount++;
}

int SoundSystem::CreateStreamFromMemory(const void* bytes, DWORD size, DWORD flags) {
  if (streamCount >= kStreamCapacity) return -1;
  StreamEntry& entry = streams[streamCount];
  entry.stream = libraryLoaded ? library->StreamCreateFile(TRUE, bytes, 0, size, flags) : 0;
  entry.loaded = entry.stream != 0;
  return streamCount++;
}

const SampleEntry* SoundSystem::LoadedSample(int index) const {
  if (index < 0 || index >= sampleCount || !samples[index].loaded) return nullptr;
  return &samples[index];
}

void SoundSystem::PlaySample(int index, bool loop) {
  if (LoadedSample(index) == nullptr) return;
  SampleEntry& entry = samples[index];
  if (library->ChannelIsActive(entry.channel) != 0) return;  // still sounding: not restarted
  entry.channel = library->SampleGetChannel(entry.sample, FALSE);
  library->ChannelPlay(entry.channel, TRUE);
  library->ChannelSetFlags(entry.sample, loop ? BASS_SAMPLE_LOOP : 0);
}

void SoundSystem::PlayStream(int index, bool loop) {
  if (index < 0 || index >= streamCount || !streams[index].loaded) return;
  library->ChannelPlay(streams[index].stream, TRUE);
  library->ChannelSetFlags(streams[index].stream, loop ? BASS_SAMPLE_LOOP : 0);
}

void SoundSystem::SetSample3DAttributes(int index, float minDistance, float maxDistance, int insideAngle,
                                        int outsideAngle, int outsideVolume) {
  if (LoadedSample(index) == nullptr) return;
  library->ChannelSet3DAttributes(samples[index].channel, BASS_3DMODE_NORMAL, minDistance, maxDistance, insideAngle,
                                  outsideAngle, outsideVolume);
  library->Apply3D();
}

void SoundSystem::SetSample3DPosition(int index, float x, float y, float z, float vx, float vy, float vz) {
  if (LoadedSample(index) == nullptr) return;
  SampleEntry& entry = samples[index];
  entry.position[0] = x, entry.position[1] = y, entry.position[2] = z;
  entry.velocity[0] = vx, entry.velocity[1] = vy, entry.velocity[2] = vz;
  BASS_3DVECTOR position = {x, y, z};
  BASS_3DVECTOR velocity = {vx, vy, vz};
  library->ChannelSet3DPosition(entry.channel, &position, nullptr, &velocity);
  library->Apply3D();
}

void SoundSystem::Shutdown() {
  if (!enabled || !libraryLoaded) return;
  SetVolume(savedVolume);
  for (int i = 0; i < sampleCount; ++i) {
    library->SampleStop(samples[i].sample);
    library->SampleFree(samples[i].sample);
  }
  for (int i = 0; i < streamCount; ++i) library->StreamFree(streams[i].stream);
  library->Stop();
  library->Free();
  UnloadAudioLibrary(library);
  libraryLoaded = false;
  enabled = 0;
}
