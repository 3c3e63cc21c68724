// The sound system over a recording stand-in for the audio library: start-up and its fallback
// to silence, list indexing, the no-restart rule, and the shutdown sequence.
#include "sound/sound_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_audio_library.h"

namespace {

// Drives one SoundSystem per test through the recording library and compares whole call lists,
// which proves the order of the calls and that no other recorded call was made. The fixture points
// the global fake at its own state before the test body, and the system keeps pointers to the
// fixture's table and loader. Tests that look at a later step clear the list after the setup
// calls. Failure is produced either by the fake's preset results or by giving a second system a
// loader that fails.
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
  // Set directly, because SetVolume does nothing until the library is loaded.
  system.volume = 50;
  system.Start(nullptr);
  EXPECT_EQ(state.calls, (Calls{"Load", "Init 1 44100 4 noguid", "Start", "SetVolume 50", "Set3DFactors 1", "Apply3D"}));
  EXPECT_EQ(system.enabled, 1);
  // The output's own level is kept for the shutdown to put back.
  EXPECT_EQ(system.savedVolume, 73);
}

TEST_F(SoundSystemTest, FailedInitDisablesUnlessOnlyThreeDIsMissing) {
  state.initResult = FALSE;
  // This error alone lets the start carry on, so the system remains enabled without 3-D output.
  state.errorCode = BASS_ERROR_NO3D;
  system.Start(nullptr);
  EXPECT_EQ(system.enabled, 1);

  SoundSystem other(&library, FakeLoader);
  state.errorCode = BASS_ERROR_DRIVER;
  state.calls.clear();
  other.Start(nullptr);
  EXPECT_EQ(other.enabled, 0);
  other.SetVolume(20);
  // The entry still takes index 0 though nothing is loaded, which makes the lookup in samples
  // below valid.
  int index = other.LoadSampleFromMemory(bytes, sizeof(bytes), 0);
  other.PlaySample(index, true);
  other.Shutdown();
  // The error query is not recorded by the fake, so the list ends with the failed Init.
  EXPECT_EQ(state.calls, (Calls{"Load", "Init 1 44100 4 noguid"}));
  EXPECT_FALSE(other.samples[index].loaded);
}

TEST_F(SoundSystemTest, LibraryThatCannotBeLoadedMeansSilence) {
  SoundSystem silent(&library, FailingLoader);
  silent.Start(nullptr);
  EXPECT_EQ(silent.enabled, 0);
  int stream = silent.CreateStreamFromMemory(bytes, sizeof(bytes), 0);
  // A failed stream also uses up a place in the list; the loaded flag, not the index, tells that
  // it is unusable.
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
  // Channel 1100 is the fake's answer for sample 100, and the final 4 is BASS_SAMPLE_LOOP.
  EXPECT_EQ(state.calls, (Calls{"SampleGetChannel 100 0", "Play 1100 1", "Flags 100 4"}));

  // From here the fake reports that channel as sounding, so the second play returns before asking
  // for a new channel.
  state.activeChannel = 1100;
  state.calls.clear();
  system.PlaySample(index, true);
  EXPECT_TRUE(state.calls.empty());
}

TEST_F(SoundSystemTest, IndexesOutsideTheListsDoNothing) {
  system.Start(nullptr);
  system.LoadSampleFromMemory(bytes, sizeof(bytes), 0);
  state.calls.clear();
  // With one sample loaded, 1 is the first index past the end, and 99 is also beyond the list's
  // capacity of 32. The stream list is empty, so all three are outside it.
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
  // Until a sample is played its channel is 0, so the 3-D calls need this first.
  system.PlaySample(index, true);
  state.calls.clear();
  system.SetSample3DAttributes(index, 35.0f, 0.0f, 360, 360, 35);
  system.SetSample3DPosition(index, 7, 8, 9, 0, 0, 0);
  // Each 3-D call is followed by its own Apply3D, which makes the change take effect.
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
  // The volume goes back while the output is still open, and samples and streams are freed before
  // the library itself is closed.
  EXPECT_EQ(state.calls,
            (Calls{"SetVolume 73", "SampleStop 100", "SampleFree 100", "StreamFree 200", "Stop", "Free"}));
  EXPECT_EQ(system.enabled, 0);
  state.calls.clear();
  // The first shutdown cleared enabled, so this one returns at once and nothing is freed twice.
  system.Shutdown();
  EXPECT_TRUE(state.calls.empty());
}

}  // namespace
