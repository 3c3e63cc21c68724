// The audio library's entry points over the target's output device (OpenAL Soft's null output
// on Linux, DirectSound on ALSA's null output under Wine): errors, volume, samples and their
// channels, 3-D set-up, streams.
#include <bass.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kMonoWave = std::string(BRENNMOOR_SOUNDS_DIR) + "/birds_483.wav";
const std::string kQuarterSecondStream = std::string(BRENNMOOR_AUDIO_FIXTURES) + "/quarter_second.ogg";

// A file that cannot be opened gives an empty vector, which is why the tests assert on emptiness
// before using the bytes.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The engine is one per process, so each test initialises it and frees it again; without the free,
// the next test's SetUp would fail as already initialised.
class AudioLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(BASS_Init(1, 44100, BASS_DEVICE_3D, nullptr, nullptr)) << BASS_ErrorGetCode(); }
  void TearDown() override { BASS_Free(); }
};

TEST_F(AudioLibraryTest, InitTwiceAndUnknownDevicesFail) {
  EXPECT_FALSE(BASS_Init(1, 44100, BASS_DEVICE_3D, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
  // The device has to be freed first, or the next call would be refused for being a second
  // initialisation and not for its device number.
  BASS_Free();
  EXPECT_FALSE(BASS_Init(7, 44100, BASS_DEVICE_3D, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
  // Shows that a failed initialisation does not block a later good one.
  ASSERT_TRUE(BASS_Init(1, 44100, BASS_DEVICE_3D, nullptr, nullptr));
}

TEST_F(AudioLibraryTest, VolumeIsTheProgramsOwn) {
  EXPECT_EQ(BASS_GetVolume(), 100u);
  EXPECT_TRUE(BASS_SetVolume(50));
  EXPECT_EQ(BASS_GetVolume(), 50u);
  // The scale ends at 100, so 101 is the first value refused.
  EXPECT_FALSE(BASS_SetVolume(101));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
}

TEST_F(AudioLibraryTest, SampleChannelsPlayLoopAndTakeThreeDSettings) {
  std::vector<uint8_t> wave = ReadFile(kMonoWave);
  ASSERT_FALSE(wave.empty());
  // One playback at most, so the requests further down have to deal with a channel that is already
  // in use.
  HSAMPLE sample = BASS_SampleLoad(TRUE, wave.data(), 0, DWORD(wave.size()), 1, BASS_SAMPLE_3D | BASS_SAMPLE_OVER_DIST);
  ASSERT_NE(sample, 0u);
  HCHANNEL channel = BASS_SampleGetChannel(sample, FALSE);
  ASSERT_NE(channel, 0u);
  // A channel is handed out silent; it becomes active only when played.
  EXPECT_EQ(BASS_ChannelIsActive(channel), DWORD(BASS_ACTIVE_STOPPED));
  EXPECT_TRUE(BASS_ChannelPlay(channel, TRUE));
  // The flag is set through the sample's handle, while the channel made from it is already
  // playing.
  EXPECT_TRUE(BASS_ChannelSetFlags(sample, BASS_SAMPLE_LOOP));
  EXPECT_EQ(BASS_ChannelIsActive(channel), DWORD(BASS_ACTIVE_PLAYING));
  EXPECT_TRUE(BASS_ChannelSet3DAttributes(channel, BASS_3DMODE_NORMAL, 15.0f, 0.0f, 360, 360, 0));
  BASS_3DVECTOR position = {1, 2, 3}, velocity = {0, 0, 0};
  EXPECT_TRUE(BASS_ChannelSet3DPosition(channel, &position, nullptr, &velocity));
  // The one playback is busy: asking again takes it over (furthest from the listener).
  EXPECT_EQ(BASS_SampleGetChannel(sample, FALSE), channel);
  // TRUE rules out taking over the busy channel, and the limit of one leaves no room for another,
  // so the answer is 0.
  EXPECT_EQ(BASS_SampleGetChannel(sample, TRUE), 0u);
  EXPECT_TRUE(BASS_SampleStop(sample));
  EXPECT_TRUE(BASS_SampleFree(sample));
  // Freeing the sample took its channels along, so the old channel handle is no longer known.
  EXPECT_FALSE(BASS_ChannelPlay(channel, TRUE));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(AudioLibraryTest, BusyPlaybacksGiveWayFurthestFromTheListenerFirst) {
  std::vector<uint8_t> wave = ReadFile(kMonoWave);
  ASSERT_FALSE(wave.empty());
  // Looping keeps both playbacks busy however slowly the test runs; an idle one would leave
  // nothing to take over.
  HSAMPLE sample = BASS_SampleLoad(TRUE, wave.data(), 0, DWORD(wave.size()), 2,
                                   BASS_SAMPLE_3D | BASS_SAMPLE_LOOP | BASS_SAMPLE_OVER_DIST);
  ASSERT_NE(sample, 0u);
  HCHANNEL first = BASS_SampleGetChannel(sample, FALSE), second = BASS_SampleGetChannel(sample, TRUE);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  ASSERT_NE(first, second);
  BASS_3DVECTOR close = {1, 0, 0}, distant = {0, 0, 50}, still = {0, 0, 0};
  // The listener stays at the origin, so the distances are 1 and 50. Swapping them in the second
  // pass catches a choice made by age or handle order, which could be right in one pass only.
  for (bool firstIsFar : {false, true}) {
    EXPECT_TRUE(BASS_ChannelSet3DPosition(first, firstIsFar ? &distant : &close, nullptr, &still));
    EXPECT_TRUE(BASS_ChannelSet3DPosition(second, firstIsFar ? &close : &distant, nullptr, &still));
    // Both are started again in each pass, because a takeover may have ended one of them.
    EXPECT_TRUE(BASS_ChannelPlay(first, TRUE));
    EXPECT_TRUE(BASS_ChannelPlay(second, TRUE));
    EXPECT_EQ(BASS_SampleGetChannel(sample, FALSE), firstIsFar ? first : second);
  }
  EXPECT_TRUE(BASS_SampleFree(sample));
}

TEST_F(AudioLibraryTest, BadDataIsRefusedWithAnError) {
  // The RIFF and WAVE tags stand where they belong, at bytes 0 and 8, so the refusal must come
  // from what follows them. The rest of the array is zeros.
  const char junk[64] = "RIFF....WAVEjunk";
  EXPECT_EQ(BASS_SampleLoad(TRUE, junk, 0, sizeof(junk), 1, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
  EXPECT_EQ(BASS_StreamCreateFile(TRUE, junk, 0, sizeof(junk), 0), 0u);
  std::vector<uint8_t> stereo = ReadFile(kMonoWave);
  // Guards the write to byte 22, the low byte of the channel count in a plain WAVE header.
  ASSERT_GT(stereo.size(), 44u);
  stereo[22] = 2;  // the same bytes read as half as many stereo frames
  EXPECT_EQ(BASS_SampleLoad(TRUE, stereo.data(), 0, DWORD(stereo.size()), 1, BASS_SAMPLE_3D), 0u)
      << "3-D needs mono";
}

// Waits for what the caller can observe, with a generous deadline: the machine may be busy.
bool BecomesStopped(DWORD handle) {
  // 500 polls 20 ms apart allow about 10 seconds, but the wait ends at the first stopped result.
  for (int i = 0; i < 500; ++i) {
    if (BASS_ChannelIsActive(handle) == BASS_ACTIVE_STOPPED) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST_F(AudioLibraryTest, StreamsEndUnlessTheyLoopAndStopWhenFreed) {
  std::vector<uint8_t> file = ReadFile(kQuarterSecondStream);
  ASSERT_FALSE(file.empty());
  HSTREAM stream = BASS_StreamCreateFile(TRUE, file.data(), 0, DWORD(file.size()), 0);
  ASSERT_NE(stream, 0u);
  EXPECT_TRUE(BASS_ChannelPlay(stream, TRUE));
  EXPECT_EQ(BASS_ChannelIsActive(stream), DWORD(BASS_ACTIVE_PLAYING));
  EXPECT_TRUE(BecomesStopped(stream)) << "a quarter of a second, played once";

  // The stream has already played out here, so this also covers setting the loop flag late and
  // restarting from the end.
  EXPECT_TRUE(BASS_ChannelSetFlags(stream, BASS_SAMPLE_LOOP));
  EXPECT_TRUE(BASS_ChannelPlay(stream, TRUE));
  // Six times the length of the file, so without looping it would long have stopped.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(BASS_ChannelIsActive(stream), DWORD(BASS_ACTIVE_PLAYING)) << "looping past its end";
  BASS_StreamFree(stream);
  // A freed handle reads as stopped, so callers can go on polling it.
  EXPECT_EQ(BASS_ChannelIsActive(stream), DWORD(BASS_ACTIVE_STOPPED));
}

}  // namespace
