// What the landscape starts, moves and stops for each combination of the Music and SFX
// settings, over the recording library.
#include "sound/scene_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "fake_audio_library.h"
#include "tests/support/scratch_folder.h"

namespace {

// Runs the scene's start, update and stop against the recording library and reads the results from
// its call list and from the stored indexes. The fixture binds the sound system to the fake loader
// before anything starts, and its Start keeps a copy of the calls, so a test can clear the live
// list and look at later steps alone. Counting by prefix lets a test check one kind of call
// without spelling out the whole sequence; rfind with position 0 matches only at the beginning of
// a string.
int CountStarting(const std::vector<std::string>& calls, const std::string& prefix) {
  return int(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

class SceneSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = &state;
    // Replaces the default system, which is bound to the real library; nothing has been loaded
    // yet, so assigning over it loses nothing.
    sound.system = SoundSystem(&library, FakeLoader);
  }
  void Start(bool music, bool effects) {
    StartSceneSound(&sound, music, effects, 50, nullptr, nullptr);
    started = state.calls;
  }
  FakeLibrary state;
  AudioLibrary library{};
  SceneSound sound;
  std::vector<std::string> started;
};

TEST_F(SceneSoundTest, EffectsWithoutMusicPlayTheSecondStreamAndSixEffects) {
  Start(false, true);
  EXPECT_EQ(sound.musicStream, -1);
  EXPECT_EQ(sound.secondStream, 0);
  EXPECT_EQ(sound.system.streamCount, 1);
  EXPECT_EQ(CountStarting(started, "SampleLoad 1 0 1 196616"), 6) << "3-D samples, one playback, override by distance";
  // Samples have a list of their own, so slot 0 gets index 0 although the stream also has index 0.
  for (int slot = 0; slot < kEffectSlotCount; ++slot) EXPECT_EQ(sound.effectSamples[slot], slot);
  EXPECT_EQ(CountStarting(started, "Attributes "), 6);
  EXPECT_EQ(CountStarting(started, "SetVolume 50"), 1);
}

TEST_F(SceneSoundTest, MusicWithoutEffectsPlaysBothStreamsAndPlacesNothing) {
  Start(true, false);
  EXPECT_EQ(sound.musicStream, 0);
  EXPECT_EQ(sound.secondStream, 1);
  EXPECT_EQ(CountStarting(started, "SampleLoad"), 0);
  D3DXMATRIX view;
  D3DXMatrixIdentity(&view);
  state.calls.clear();
  UpdateSceneSoundPositions(&sound, false, view);
  EXPECT_TRUE(state.calls.empty());
}

TEST_F(SceneSoundTest, NeitherMeansTheLibraryIsNeverLoaded) {
  Start(false, false);
  // An empty list rules out even the "Load" entry that the fake loader writes.
  EXPECT_TRUE(started.empty());
  StopSceneSound(&sound, false, false);
  EXPECT_TRUE(state.calls.empty());
}

TEST_F(SceneSoundTest, EffectsAreGivenInCameraSpaceInTheirUpdateOrder) {
  Start(false, true);
  D3DXMATRIX view;
  D3DXMatrixTranslation(&view, 100.0f, 0.0f, 0.0f);  // the world seen from 100 units to the west
  state.calls.clear();
  UpdateSceneSoundPositions(&sound, true, view);
  // Positions are reported as "Position <channel> <x>": the waterfall slot comes first.
  ASSERT_EQ(CountStarting(state.calls, "Position "), 6);
  // Slot 3 holds the fourth sample, 103, hence channel 1103; its x is 31.1 + 100 = 131.1, recorded
  // as 131.
  EXPECT_EQ(state.calls[0], "Position 1103 131 noorient 0");
  // Each position is followed by an Apply3D, so the fourth slot updated, slot 0, is at call 6; its
  // x is -5.29 + 100 = 94.71, recorded as 94.
  EXPECT_EQ(state.calls[6], "Position 1100 94 noorient 0");
}

TEST_F(SceneSoundTest, StopShutsDownAndRestoresTheOutputVolume) {
  Start(true, true);
  state.calls.clear();
  StopSceneSound(&sound, true, true);
  // 73 is the output volume the fake reported at start, before 50 was set.
  EXPECT_EQ(state.calls.front(), "SetVolume 73");
  EXPECT_EQ(state.calls.back(), "Free");
}

TEST_F(SceneSoundTest, StartIsLoggedWhateverStarted) {
  LogFile log;
  const std::string path = ScratchPath("scene_sound_log.txt");
  log.OpenLog(path.c_str());
  StartSceneSound(&sound, false, false, 50, nullptr, &log);
  // The log is closed before the file is read back.
  log.CloseLog();
  std::ifstream file(path);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("SoundSys Init Comlete.\n"), std::string::npos) << text;
}

}  // namespace
