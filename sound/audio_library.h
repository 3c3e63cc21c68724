// The audio library is carried inside the executable as a resource: at sound start it is
// written to a private temporary file, loaded from there and its entry points are resolved
// into one table; at sound shutdown it is unloaded and the file deleted. When it cannot be
// loaded, one line says so and the run goes on without sound.
#pragma once

#include <bass.h>
#include <windows.h>

// Every named export of the library, in the order they are resolved.
constexpr int kAudioEntryCount = 91;
extern const char* const kAudioEntryNames[kAudioEntryCount];

struct AudioLibrary {
  HMODULE module;
  char tempFileName[MAX_PATH];
  FARPROC entries[kAudioEntryCount];  // in the order of kAudioEntryNames; NULL where absent

  // The entry points the program calls.
  decltype(&BASS_ErrorGetCode) ErrorGetCode;
  decltype(&BASS_Init) Init;
  decltype(&BASS_Free) Free;
  decltype(&BASS_Start) Start;
  decltype(&BASS_Stop) Stop;
  decltype(&BASS_SetVolume) SetVolume;
  decltype(&BASS_GetVolume) GetVolume;
  decltype(&BASS_Set3DFactors) Set3DFactors;
  decltype(&BASS_Apply3D) Apply3D;
  decltype(&BASS_SampleLoad) SampleLoad;
  decltype(&BASS_SampleFree) SampleFree;
  decltype(&BASS_SampleGetChannel) SampleGetChannel;
  decltype(&BASS_SampleStop) SampleStop;
  decltype(&BASS_StreamCreateFile) StreamCreateFile;
  decltype(&BASS_StreamFree) StreamFree;
  decltype(&BASS_ChannelIsActive) ChannelIsActive;
  decltype(&BASS_ChannelSetFlags) ChannelSetFlags;
  decltype(&BASS_ChannelPlay) ChannelPlay;
  decltype(&BASS_ChannelSet3DAttributes) ChannelSet3DAttributes;
  decltype(&BASS_ChannelSet3DPosition) ChannelSet3DPosition;
};

// The program-wide table.
extern AudioLibrary TheAudioLibrary;

// Writes resource "BASS" 471 to a new temporary file, loads it and resolves every entry point.
// Returns 1 when the library is loaded and every entry point the program calls was found;
// otherwise 0, with nothing left loaded or on disk, so the caller runs without sound.
int LoadAudioLibrary(AudioLibrary* library);

// Unloads the library and deletes its temporary file; returns TRUE when the file is gone, or 0
// when nothing was loaded.
BOOL UnloadAudioLibrary(AudioLibrary* library);
