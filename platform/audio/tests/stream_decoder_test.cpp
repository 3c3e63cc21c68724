// Both stream decoders: gapless looping, refusal of other data, and the same samples from the
// music the build generates (stb_vorbis on Windows must sound as libvorbisfile does on Linux).
#include "stream_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tone_files.h"

namespace {

// One decoder under test; the parameterised tests run once for each.
struct Decoder {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;  // a test name
  audio::DecoderOpener open;
};

class StreamDecoderTest : public ::testing::TestWithParam<Decoder> {};

TEST_P(StreamDecoderTest, LoopsWithoutAGap) {
  const int frames = 30000;
  std::vector<uint8_t> file = ToneVorbis(frames);
  std::unique_ptr<audio::StreamDecoder> stream = GetParam().open(file.data(), file.size());
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Channels(), 2);
  EXPECT_EQ(stream->SampleRate(), 44100);

  // Room for 32 stereo frames beyond the tone. The read below asks for 30032 and must get 30000,
  // so padding added by a decoder would show.
  std::vector<int16_t> once(size_t(frames) * 2 + 64);
  EXPECT_EQ(stream->Read(once.data(), frames + 32, false), size_t(frames)) << "exact length, no padding";

  // The first read left the decoder at its end.
  ASSERT_TRUE(stream->Rewind());
  std::vector<int16_t> looped(size_t(frames + 500) * 2);
  ASSERT_EQ(stream->Read(looped.data(), frames + 500, true), size_t(frames + 500));
  // Frame 30000 + i must equal frame i. Only the left sample is compared, at index 60000 against 0
  // for the first, since the tone is the same on both sides.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(looped[size_t(frames + i) * 2], once[size_t(i) * 2]) << i;
}

TEST_P(StreamDecoderTest, RejectsWhatIsNotVorbis) {
  // An intact sound file of another format, so it is refused for its kind and not for damage.
  std::vector<uint8_t> wave = ToneWave(2, 100);
  EXPECT_EQ(GetParam().open(wave.data(), wave.size()), nullptr);
  std::vector<uint8_t> cut = ToneVorbis(1000);
  // 40 bytes end inside the first Ogg page, before the identification header is complete.
  cut.resize(40);
  EXPECT_EQ(GetParam().open(cut.data(), cut.size()), nullptr) << "headers cut short";
}

INSTANTIATE_TEST_SUITE_P(Decoders, StreamDecoderTest,
                         ::testing::Values(Decoder{"VorbisFile", audio::OpenVorbisFileDecoder},
                                           Decoder{"StbVorbis", audio::OpenStbVorbisDecoder}),
                         [](const ::testing::TestParamInfo<Decoder>& param) { return std::string(param.param.name); });

std::vector<int16_t> DecodeAll(audio::StreamDecoder& decoder) {
  std::vector<int16_t> pcm;
  std::vector<int16_t> part(4096 * size_t(decoder.Channels()));
  // Looping must be off: the loop ends on a read of 0 frames, which a looping stream would not
  // give.
  while (size_t frames = decoder.Read(part.data(), 4096, false)) {
    // Only the filled part is kept: 100 stereo frames append 200 samples.
    pcm.insert(pcm.end(), part.begin(), part.begin() + long(frames) * decoder.Channels());
  }
  return pcm;
}

TEST(StreamDecoders, DecodeTheGeneratedMusicAlikeWithinOneStep) {
  for (const char* name : {"music_468.ogg", "ambience_486.ogg"}) {
    std::ifstream in(std::string(BRENNMOOR_BINARY_DIR) + "/resources/sounds/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    auto reference = audio::OpenVorbisFileDecoder(file.data(), file.size());
    auto stb = audio::OpenStbVorbisDecoder(file.data(), file.size());
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(stb, nullptr);
    EXPECT_EQ(stb->Channels(), reference->Channels());
    EXPECT_EQ(stb->SampleRate(), reference->SampleRate());
    std::vector<int16_t> expected = DecodeAll(*reference), decoded = DecodeAll(*stb);
    // Fatal on purpose, because the loop below indexes both vectors by the length of one.
    ASSERT_EQ(decoded.size(), expected.size()) << name;
    size_t differing = 0;
    int largest = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      // Computed as int, so even opposite extremes, 65535 apart, do not overflow.
      int difference = std::abs(decoded[i] - expected[i]);
      differing += difference != 0;
      largest = std::max(largest, difference);
    }
    printf("%s: %zu samples, %zu differ, largest difference %d\n", name, expected.size(), differing, largest);
    // The decoders may round differently, so a sample may be off by one step but no more.
    EXPECT_LE(largest, 1) << name;
  }
}

}  // namespace
