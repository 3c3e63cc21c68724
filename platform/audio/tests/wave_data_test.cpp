// WAVE parsing: the PCM format and sample bytes of good files, and damaged files refused.
#include "wave_data.h"

#include <gtest/gtest.h>

#include <vector>

#include "tone_files.h"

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

}  // namespace
