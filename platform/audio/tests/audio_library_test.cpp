// The audio library over OpenAL Soft's null output: WAVE parsing and the entry points' meaning
// (errors, volume, samples and their channels, 3-D set-up).
#include <bass.h>
#include <gtest/gtest.h>

#include <vector>

#include "tone_files.h"
#include "wave_data.h"

namespace {

TEST(WaveData, ReadsPcmAndRejectsDamagedFiles) {
  std::vector<uint8_t> good = ToneWave(1, 1000);
  audio::WaveData wave;
  ASSERT_TRUE(audio::ParseWave(good.data(), good.size(), &wave));
  EXPECT_EQ(wave.channels, 1);
  EXPECT_EQ(wave.bitsPerSample, 16);
  EXPECT_EQ(wave.sampleRate, 22050);
  EXPECT_EQ(wave.sampleBytes, 2000u);

  // A data chunk that claims more than the file holds is cut to whole frames of what is there.
  std::vector<uint8_t> cut(good.begin(), good.end() - 501);
  ASSERT_TRUE(audio::ParseWave(cut.data(), cut.size(), &wave));
  EXPECT_EQ(wave.sampleBytes, 1498u);

  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
  } damaged[] = {
      {"not RIFF", 0, 'X'},       {"not WAVE", 8, 'X'},        {"not PCM", 20, 3},
      {"no channels", 22, 0},     {"24-bit", 34, 24},          {"fmt size past end", 17, 0x7F},
  };
  for (const Case& c : damaged) {
    std::vector<uint8_t> bytes = good;
    bytes[c.offset] = c.value;
    EXPECT_FALSE(audio::ParseWave(bytes.data(), bytes.size(), &wave)) << c.what;
  }
  EXPECT_FALSE(audio::ParseWave(good.data(), 30, &wave)) << "truncated header";

  // The extensible header (as OpenAL Soft's file writer makes it) is read when it names PCM.
  std::vector<uint8_t> extensible(good.begin(), good.begin() + 12);
  const uint8_t format[] = {'f', 'm', 't', ' ', 40, 0, 0, 0, 0xFE, 0xFF, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0,
                            2, 0, 16, 0, 22, 0, 16, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA,
                            0, 0x38, 0x9B, 0x71};
  extensible.insert(extensible.end(), format, format + sizeof(format));
  extensible.insert(extensible.end(), good.begin() + 36, good.end());
  ASSERT_TRUE(audio::ParseWave(extensible.data(), extensible.size(), &wave));
  EXPECT_EQ(wave.sampleBytes, 2000u);
  extensible[12 + 8 + 24] = 3;  // sub-format IEEE float
  EXPECT_FALSE(audio::ParseWave(extensible.data(), extensible.size(), &wave));
}

class AudioLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(BASS_Init(1, 44100, BASS_DEVICE_3D, nullptr, nullptr)) << BASS_ErrorGetCode(); }
  void TearDown() override { BASS_Free(); }
};

TEST_F(AudioLibraryTest, InitTwiceAndUnknownDevicesFail) {
  EXPECT_FALSE(BASS_Init(1, 44100, BASS_DEVICE_3D, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
  BASS_Free();
  EXPECT_FALSE(BASS_Init(7, 44100, BASS_DEVICE_3D, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
  ASSERT_TRUE(BASS_Init(1, 44100, BASS_DEVICE_3D, nullptr, nullptr));
}

TEST_F(AudioLibraryTest, VolumeIsTheProgramsOwn) {
  EXPECT_EQ(BASS_GetVolume(), 100u);
  EXPECT_TRUE(BASS_SetVolume(50));
  EXPECT_EQ(BASS_GetVolume(), 50u);
  EXPECT_FALSE(BASS_SetVolume(101));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
}

TEST_F(AudioLibraryTest, SampleChannelsPlayLoopAndTakeThreeDSettings) {
  std::vector<uint8_t> wave = ToneWave(1, 22050);
  HSAMPLE sample = BASS_SampleLoad(TRUE, wave.data(), 0, DWORD(wave.size()), 1, BASS_SAMPLE_3D | BASS_SAMPLE_OVER_DIST);
  ASSERT_NE(sample, 0u);
  HCHANNEL channel = BASS_SampleGetChannel(sample, FALSE);
  ASSERT_NE(channel, 0u);
  EXPECT_EQ(BASS_ChannelIsActive(channel), DWORD(BASS_ACTIVE_STOPPED));
  EXPECT_TRUE(BASS_ChannelPlay(channel, TRUE));
  EXPECT_TRUE(BASS_ChannelSetFlags(sample, BASS_SAMPLE_LOOP));
  EXPECT_EQ(BASS_ChannelIsActive(channel), DWORD(BASS_ACTIVE_PLAYING));
  EXPECT_TRUE(BASS_ChannelSet3DAttributes(channel, BASS_3DMODE_NORMAL, 15.0f, 0.0f, 360, 360, 0));
  BASS_3DVECTOR position = {1, 2, 3}, velocity = {0, 0, 0};
  EXPECT_TRUE(BASS_ChannelSet3DPosition(channel, &position, nullptr, &velocity));
  // The one playback is busy: asking again takes it over (furthest from the listener).
  EXPECT_EQ(BASS_SampleGetChannel(sample, FALSE), channel);
  EXPECT_EQ(BASS_SampleGetChannel(sample, TRUE), 0u);
  EXPECT_TRUE(BASS_SampleStop(sample));
  EXPECT_TRUE(BASS_SampleFree(sample));
  EXPECT_FALSE(BASS_ChannelPlay(channel, TRUE));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(AudioLibraryTest, BusyPlaybacksGiveWayFurthestFromTheListenerFirst) {
  std::vector<uint8_t> wave = ToneWave(1, 22050);
  HSAMPLE sample = BASS_SampleLoad(TRUE, wave.data(), 0, DWORD(wave.size()), 2,
                                   BASS_SAMPLE_3D | BASS_SAMPLE_LOOP | BASS_SAMPLE_OVER_DIST);
  ASSERT_NE(sample, 0u);
  HCHANNEL first = BASS_SampleGetChannel(sample, FALSE), second = BASS_SampleGetChannel(sample, TRUE);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  ASSERT_NE(first, second);
  BASS_3DVECTOR near = {1, 0, 0}, far = {0, 0, 50}, still = {0, 0, 0};
  for (bool firstIsFar : {false, true}) {
    EXPECT_TRUE(BASS_ChannelSet3DPosition(first, firstIsFar ? &far : &near, nullptr, &still));
    EXPECT_TRUE(BASS_ChannelSet3DPosition(second, firstIsFar ? &near : &far, nullptr, &still));
    EXPECT_TRUE(BASS_ChannelPlay(first, TRUE));
    EXPECT_TRUE(BASS_ChannelPlay(second, TRUE));
    EXPECT_EQ(BASS_SampleGetChannel(sample, FALSE), firstIsFar ? first : second);
  }
  EXPECT_TRUE(BASS_SampleFree(sample));
}

TEST_F(AudioLibraryTest, BadDataIsRefusedWithAnError) {
  const char junk[64] = "RIFF....WAVEjunk";
  EXPECT_EQ(BASS_SampleLoad(TRUE, junk, 0, sizeof(junk), 1, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
  EXPECT_EQ(BASS_StreamCreateFile(TRUE, junk, 0, sizeof(junk), 0), 0u);
  std::vector<uint8_t> stereo = ToneWave(2, 100);
  EXPECT_EQ(BASS_SampleLoad(TRUE, stereo.data(), 0, DWORD(stereo.size()), 1, BASS_SAMPLE_3D), 0u)
      << "3-D needs mono";
}

TEST_F(AudioLibraryTest, StreamsPlayUntilFreed) {
  std::vector<uint8_t> file = ToneVorbis(44100);
  HSTREAM stream = BASS_StreamCreateFile(TRUE, file.data(), 0, DWORD(file.size()), 0);
  ASSERT_NE(stream, 0u);
  EXPECT_TRUE(BASS_ChannelPlay(stream, TRUE));
  EXPECT_TRUE(BASS_ChannelSetFlags(stream, BASS_SAMPLE_LOOP));
  EXPECT_EQ(BASS_ChannelIsActive(stream), DWORD(BASS_ACTIVE_PLAYING));
  BASS_StreamFree(stream);
  EXPECT_EQ(BASS_ChannelIsActive(stream), DWORD(BASS_ACTIVE_STOPPED));
}

}  // namespace
