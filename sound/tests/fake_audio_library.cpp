// The recording stand-in for the audio library.
#include "fake_audio_library.h"

// Fills an AudioLibrary table with functions that write their calls as text into the FakeLibrary
// this pointer names, so a test can compare both the calls and their order. The pointer must be
// set before FakeLoader runs, since the load itself is recorded, and its target must outlive the
// calls. Functions that only answer a question, and stream creation, leave no record; their
// results come from the fields of FakeLibrary.
FakeLibrary* fake;

namespace {


void Record(const std::string& call) { fake->calls.push_back(call); }

// The window is left out of the record and the GUID appears only as present or absent, as in "Init
// 1 44100 4 noguid".
BOOL WINAPI FakeInit(int device, DWORD frequency, DWORD flags, HWND, const GUID* guid) {
  Record("Init " + std::to_string(device) + " " + std::to_string(frequency) + " " + std::to_string(flags) +
         (guid == nullptr ? " noguid" : " guid"));
  return fake->initResult;
}
int WINAPI FakeErrorGetCode() { return fake->errorCode; }
BOOL WINAPI FakeStart() { Record("Start"); return TRUE; }
BOOL WINAPI FakeStop() { Record("Stop"); return TRUE; }
BOOL WINAPI FakeFree() { Record("Free"); return TRUE; }
DWORD WINAPI FakeGetVolume() { return fake->outputVolume; }
BOOL WINAPI FakeSetVolume(DWORD v) { Record("SetVolume " + std::to_string(v)); return TRUE; }
// Only the rolloff is recorded, cut to a whole number, so a test cannot see the other two factors.
BOOL WINAPI FakeSet3DFactors(float, float rolloff, float) { Record("Set3DFactors " + std::to_string(int(rolloff))); return TRUE; }
void WINAPI FakeApply3D() { Record("Apply3D"); }
// The length is not recorded. Handles count up from nextSample, so the first two samples of a test
// are 100 and 101 by default.
HSAMPLE WINAPI FakeSampleLoad(BOOL memory, const void*, DWORD offset, DWORD, DWORD max, DWORD flags) {
  Record("SampleLoad " + std::to_string(memory) + " " + std::to_string(offset) + " " + std::to_string(max) + " " +
         std::to_string(flags));
  return fake->nextSample++;
}
HCHANNEL WINAPI FakeSampleGetChannel(HSAMPLE sample, BOOL onlyNew) {
  Record("SampleGetChannel " + std::to_string(sample) + " " + std::to_string(onlyNew));
  // The fixed offset tells channels from samples in the record: sample 100 plays on channel 1100.
  return sample + 1000;
}
BOOL WINAPI FakeSampleStop(HSAMPLE s) { Record("SampleStop " + std::to_string(s)); return TRUE; }
BOOL WINAPI FakeSampleFree(HSAMPLE s) { Record("SampleFree " + std::to_string(s)); return TRUE; }
HSTREAM WINAPI FakeStreamCreateFile(BOOL, const void*, DWORD, DWORD, DWORD) { return fake->nextStream++; }
void WINAPI FakeStreamFree(HSTREAM s) { Record("StreamFree " + std::to_string(s)); }
BOOL WINAPI FakeChannelPlay(DWORD h, BOOL restart) { Record("Play " + std::to_string(h) + " " + std::to_string(restart)); return TRUE; }
// Channel 0 is never active, even though activeChannel starts at 0; otherwise a sample not yet
// played would seem to be sounding and PlaySample would skip it.
DWORD WINAPI FakeChannelIsActive(DWORD h) { return h != 0 && h == fake->activeChannel; }
BOOL WINAPI FakeChannelSetFlags(DWORD h, DWORD flags) { Record("Flags " + std::to_string(h) + " " + std::to_string(flags)); return TRUE; }
// Distances are cut to whole numbers, so 35.9 would read as 35.
BOOL WINAPI FakeSet3DAttributes(DWORD h, int mode, float minD, float maxD, int in, int out, int vol) {
  Record("Attributes " + std::to_string(h) + " " + std::to_string(mode) + " " + std::to_string(int(minD)) + " " +
         std::to_string(int(maxD)) + " " + std::to_string(in) + " " + std::to_string(out) + " " + std::to_string(vol));
  return TRUE;
}
// Only the x parts are recorded, cut toward zero. Position and velocity must not be NULL, while
// the orientation may be.
BOOL WINAPI FakeSet3DPosition(DWORD h, const BASS_3DVECTOR* p, const BASS_3DVECTOR* o, const BASS_3DVECTOR* v) {
  Record("Position " + std::to_string(h) + " " + std::to_string(int(p->x)) + (o == nullptr ? " noorient" : " orient") +
         " " + std::to_string(int(v->x)));
  return TRUE;
}

}  // namespace

int FakeLoader(AudioLibrary* library) {
  *library = AudioLibrary{};
  library->Init = FakeInit;
  library->ErrorGetCode = FakeErrorGetCode;
  library->Start = FakeStart;
  library->Stop = FakeStop;
  library->Free = FakeFree;
  library->GetVolume = FakeGetVolume;
  library->SetVolume = FakeSetVolume;
  library->Set3DFactors = FakeSet3DFactors;
  library->Apply3D = FakeApply3D;
  library->SampleLoad = FakeSampleLoad;
  library->SampleGetChannel = FakeSampleGetChannel;
  library->SampleStop = FakeSampleStop;
  library->SampleFree = FakeSampleFree;
  library->StreamCreateFile = FakeStreamCreateFile;
  library->StreamFree = FakeStreamFree;
  library->ChannelPlay = FakeChannelPlay;
  library->ChannelIsActive = FakeChannelIsActive;
  library->ChannelSetFlags = FakeChannelSetFlags;
  library->ChannelSet3DAttributes = FakeSet3DAttributes;
  library->ChannelSet3DPosition = FakeSet3DPosition;
  // Recorded after the table is filled, and before the sound system can make its first call
  // through it.
  Record("Load");
  return 1;
}
// Leaves both the table and the record untouched, so a test can expect an empty call list.
int FailingLoader(AudioLibrary*) { return 0; }

