// A recording stand-in for the audio library: every call the sound system makes is written
// down as text, and the results it relies on can be set by the test.
#pragma once

#include <string>
#include <vector>

#include "sound/audio_library.h"

struct FakeLibrary {
  std::vector<std::string> calls;
  BOOL initResult = TRUE;
  int errorCode = 0;
  DWORD outputVolume = 73;
  DWORD activeChannel = 0;  // channel that reports itself as still playing
  HSAMPLE nextSample = 100;
  HSTREAM nextStream = 200;
};

// The fake that the loaders below bind; a test points it at its own FakeLibrary.
extern FakeLibrary* fake;

int FakeLoader(AudioLibrary* library);   // fills the table with the recording functions
int FailingLoader(AudioLibrary* library);  // as when the library cannot be written or loaded
