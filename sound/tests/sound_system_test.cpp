// The sound system over a recording stand-in for the audio library: start-up and its fallback
// to silence, list indexing, the no-restart rule, and the shutdown sequence.
#include "sound/sound_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FakeLibrary {
  std::vector<std::string> calls;
  BOOL initResult = TRUE;
  int errorCode = 0;
  DWORD outputVolume = 73;
  DWORD activeChannel = 0;  // channel that reports itself as still playing
  HSAMPLE nextSample = 100;
  HSTREAM nextStream = 200;
};
FakeLibrary* fake;

void Record(const std::string& call) { fake->calls.push_back(call); }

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
BOOL WINAPI FakeSet3DFactors(float, float rolloff, float) { Record("Set3DFactors " + std::to_string(int(rolloff))); return TRUE; }
void WINAPI FakeApply3D() { Record("Apply3D"); }
HSAMPLE WINAPI FakeSampleLoad(BOOL memory, const void*, DWORD offset, DWORD, DWORD max, DWORD flags) {
  Record("SampleLoad " + std::to_string(memory) + " " + std::to_string(offset) + " " + std::to_string(max) + " " +
         std::to_string(flags));
  return fake->nextSample++;
}
HCHANNEL WINAPI FakeSampleGetChannel(HSAMPLE sample, BOOL onlyNew) {
  Record("SampleGetChannel " + std::to_string(sample) + " " + std::to_string(onlyNew));
  return sample + 1000;
}
BOOL WINAPI FakeSampleStop(HSAMPLE s) { Record("SampleStop " + std::to_string(s)); return TRUE; }
BOOL WINAPI FakeSampleFree(HSAMPLE s) { Record("SampleFree " + std::to_string(s)); return TRUE; }
HSTREAM WINAPI FakeStreamCreateFile(BOOL, const void*, DWORD, DWORD, DWORD) { return fake->nextStream++; }
void WINAPI FakeStreamFree(HSTREAM s) { Record("StreamFree " + std::to_string(s)); }
BOOL WINAPI FakeChannelPlay(DWORD h, BOOL restart) { Record("Play " + std::to_string(h) + " " + std::to_string(restart)); return TRUE; }
DWORD WINAPI FakeChannelIsActive(DWORD h) { return h != 0 && h == fake->activeChannel; }
BOOL WINAPI FakeChannelSetFlags(DWORD h, DWORD flags) { Record("Flags " + std::to_string(h) + " " + std::to_string(flags)); return TRUE; }
BOOL WINAPI FakeSet3DAttributes(DWORD h, int mode, float minD, float maxD, int in, int out, int vol) {
  Record("Attributes " + std::to_string(h) + " " + std::to_string(mode) + " " + std::to_string(int(minD)) + " " +
         std::to_string(int(maxD)) + " " + std::to_string(in) + " " + std::to_string(out) + " " + std::to_string(vol));
  return TRUE;
}
BOOL WINAPI FakeSet3DPosition(DWORD h, const BASS_3DVECTOR* p, const BASS_3DVECTOR* o, const BASS_3DVECTOR* v) {
  Record("Position " + std::to_string(h) + " " + std::to_string(int(p->x)) + (o == nullptr ? " noorient" : " orient") +
         " " + std::to_string(int(v->x)));
  return TRUE;
}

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
  Record("Load");
  return 1;
}
int FailingLoader(AudioLibrary*) { return 0; }

class SoundSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { fake = &state; }
  FakeLibrary state;
  AudioLibrary library{};
  SoundSystem system{&library, FakeLoader};
  const char bytes[4] = {1, 2, 3, 4};
};

using Calls = std::vector<std::string>;

TEST_F(SoundSystemTest, StartInitialisesOutputAndSetsTheVolume) {
  system.volume = 50;
  system.Start(nullptr);
  EXPECT_EQ(state.calls, (Calls{"Load", "Init 1 44100 4 noguid", "Start", "SetVolume 50", "Set3DFactors 1", "Apply3D"}));
  EXPECT_EQ(system.enabled, 1);
  EXPECT_EQ(system.savedVolume, 73);
}

TEST_F(SoundSystemTest, FailedInitDisablesUnlessOnlyThreeDIsMissing) {
  state.initResult = FALSE;
  state.errorCode = BASS_ERROR_NO3D;
  system.Start(nullptr);
  EXPECT_EQ(system.enabled, 1);

  SoundSystem other(&library, FakeLoader);
  state.errorCode = BASS_ERROR_DRIVER;
  state.calls.clear();
  other.Start(nullptr);
  EXPECT_EQ(other.enabled, 0);
  other.SetVolume(20);
  int index = other.LoadSampleFromMemory(bytes, sizeof(bytes), 0);
  other.PlaySample(index, true);
  other.Shutdown();
  EXPECT_EQ(state.calls, (Calls{"Load", "Init 1 44100 4 noguid"}));
  EXPECT_FALSE(other.samples[index].loaded);
}

TEST_F(SoundSystemTest, LibraryThatCannotBeLoadedMeansSilence) {
  SoundSystem silent(&library, FailingLoader);
  silent.Start(nullptr);
  EXPECT_EQ(silent.enabled, 0);
  int stream = silent.CreateStreamFromMemory(bytes, sizeof(bytes), 0);
  EXPECT_EQ(stream, 0);
  EXPECT_FALSE(silent.streams[stream].loaded);
  silent.PlayStream(stream, true);
  silent.Shutdown();
  EXPECT_TRUE(state.calls.empty());
}

TEST_F(SoundSystemTest, SampleStillSoundingIsNotRestarted) {
  system.Start(nullptr);
  int index = system.LoadSampleFromMemory(bytes, sizeof(bytes), BASS_SAMPLE_3D | BASS_SAMPLE_OVER_DIST);
  state.calls.clear();
  system.PlaySample(index, true);
  EXPECT_EQ(state.calls, (Calls{"SampleGetChannel 100 0", "Play 1100 1", "Flags 100 4"}));

  state.activeChannel = 1100;
  state.calls.clear();
  system.PlaySample(index, true);
  EXPECT_TRUE(state.calls.empty());
}

TEST_F(SoundSystemTest, IndexesOutsideTheListsDoNothing) {
  system.Start(nullptr);
  system.LoadSampleFromMemory(bytes, sizeof(bytes), 0);
  state.calls.clear();
  for (int index : {-1, 1, 99}) {
    system.PlaySample(index, true);
    system.PlayStream(index, true);
    system.SetSample3DAttributes(index, 1, 0, 360, 360, 0);
    system.SetSample3DPosition(index, 1, 2, 3, 0, 0, 0);
  }
  EXPECT_TRUE(state.calls.empty());
}

TEST_F(SoundSystemTest, ThreeDCallsReachTheSampleChannel) {
  system.Start(nullptr);
  int index = system.LoadSampleFromMemory(bytes, sizeof(bytes), BASS_SAMPLE_3D);
  system.PlaySample(index, true);
  state.calls.clear();
  system.SetSample3DAttributes(index, 35.0f, 0.0f, 360, 360, 35);
  system.SetSample3DPosition(index, 7, 8, 9, 0, 0, 0);
  EXPECT_EQ(state.calls, (Calls{"Attributes 1100 0 35 0 360 360 35", "Apply3D", "Position 1100 7 noorient 0", "Apply3D"}));
  EXPECT_FLOAT_EQ(system.samples[index].position[2], 9.0f);
}

TEST_F(SoundSystemTest, ShutdownRestoresVolumeAndFreesEverythingOnce) {
  system.volume = 50;
  system.Start(nullptr);
  system.LoadSampleFromMemory(bytes, sizeof(bytes), 0);
  system.CreateStreamFromMemory(bytes, sizeof(bytes), 0);
  state.calls.clear();
  system.Shutdown();
  EXPECT_EQ(state.calls,
            (Calls{"SetVolume 73", "SampleStop 100", "SampleFree 100", "StreamFree 200", "Stop", "Free"}));
  EXPECT_EQ(system.enabled, 0);
  state.calls.clear();
  system.Shutdown();
  EXPECT_TRUE(state.calls.empty());
}

}  // namespace
