// The exported entry points of the audio library, as the sound system resolves them by name.
#pragma GCC visibility push(default)
#include <bass.h>
#pragma GCC visibility pop

#include "audio_engine.h"

using audio::AudioEngine;

// Each entry point here reaches the engine through Instance(), whose engine is a function-local
// static, so whichever call comes first constructs it. The window goes on as a plain pointer;
// deviceGuid is accepted to match the interface and is not forwarded.
BOOL WINAPI BASS_Init(int device, DWORD frequency, DWORD flags, HWND window, const GUID* deviceGuid) {
  return AudioEngine::Instance().Init(device, frequency, flags, window);
}
int WINAPI BASS_ErrorGetCode(void) { return AudioEngine::Instance().ErrorCode(); }
BOOL WINAPI BASS_Start(void) { return AudioEngine::Instance().Start(); }
BOOL WINAPI BASS_Stop(void) { return AudioEngine::Instance().Stop(); }
BOOL WINAPI BASS_Free(void) { return AudioEngine::Instance().Free(); }
DWORD WINAPI BASS_GetVolume(void) { return AudioEngine::Instance().GetVolume(); }
BOOL WINAPI BASS_SetVolume(DWORD volume) { return AudioEngine::Instance().SetVolume(volume); }
BOOL WINAPI BASS_Set3DFactors(float distanceFactor, float rolloffFactor, float dopplerFactor) {
  return AudioEngine::Instance().Set3DFactors(distanceFactor, rolloffFactor, dopplerFactor);
}
void WINAPI BASS_Apply3D(void) { AudioEngine::Instance().Apply3D(); }
HSAMPLE WINAPI BASS_SampleLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length, DWORD maxPlaybacks,
                               DWORD flags) {
  // Only samples in memory are supported: the program never plays from files.
  if (!fromMemory || file == nullptr) return 0;
  // The offset counts bytes, hence the cast: a void pointer has no arithmetic. With offset 100 the
  // engine sees byte 100 as its first, and length is counted from there. The null check above has
  // to come before this addition.
  return AudioEngine::Instance().SampleLoad(static_cast<const BYTE*>(file) + offset, length, maxPlaybacks, flags);
}
HCHANNEL WINAPI BASS_SampleGetChannel(HSAMPLE sample, BOOL onlyNew) {
  // onlyNew converts from BOOL to bool, so whatever is not zero counts as true.
  return AudioEngine::Instance().SampleGetChannel(sample, onlyNew);
}
BOOL WINAPI BASS_SampleStop(HSAMPLE sample) { return AudioEngine::Instance().SampleStop(sample); }
BOOL WINAPI BASS_SampleFree(HSAMPLE sample) { return AudioEngine::Instance().SampleFree(sample); }
HSTREAM WINAPI BASS_StreamCreateFile(BOOL fromMemory, const void* file, DWORD offset, DWORD length, DWORD flags) {
  if (!fromMemory || file == nullptr) return 0;
  // Same addressing as for samples, but the bytes are decoded in place, so the caller's buffer
  // must stay valid until the stream is freed.
  return AudioEngine::Instance().StreamCreate(static_cast<const BYTE*>(file) + offset, length, flags);
}
// The interface declares this void, so the engine's result is dropped.
void WINAPI BASS_StreamFree(HSTREAM stream) { AudioEngine::Instance().StreamFree(stream); }
// The handle may name a sample's channel or a stream; one call serves both.
BOOL WINAPI BASS_ChannelPlay(DWORD handle, BOOL restart) { return AudioEngine::Instance().ChannelPlay(handle, restart); }
DWORD WINAPI BASS_ChannelIsActive(DWORD handle) { return AudioEngine::Instance().ChannelIsActive(handle); }
BOOL WINAPI BASS_ChannelSetFlags(DWORD handle, DWORD flags) {
  return AudioEngine::Instance().ChannelSetFlags(handle, flags);
}
BOOL WINAPI BASS_ChannelSet3DAttributes(DWORD handle, int mode, float minDistance, float maxDistance,
                                        int insideAngle, int outsideAngle, int outsideVolume) {
  return AudioEngine::Instance().ChannelSet3DAttributes(handle, mode, minDistance, maxDistance, insideAngle,
                                                        outsideAngle, outsideVolume);
}
BOOL WINAPI BASS_ChannelSet3DPosition(DWORD handle, const BASS_3DVECTOR* position, const BASS_3DVECTOR* orientation,
                                      const BASS_3DVECTOR* velocity) {
  // The engine takes three consecutive floats, so the address of x stands for x, y and z in that
  // order. A null vector is passed on as null rather than having its member's address taken. The
  // orientation is not forwarded.
  return AudioEngine::Instance().ChannelSet3DPosition(handle, position ? &position->x : nullptr,
                                                      velocity ? &velocity->x : nullptr);
}
