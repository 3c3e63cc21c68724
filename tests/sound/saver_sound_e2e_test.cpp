// The saver with real audio output: OpenAL Soft's file-writing backend records what the
// program plays while it runs full screen on a private display, ended by a key press.
#include "tests/shell/e2e_harness.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "wave_data.h"

namespace {

constexpr int kStartMs = 90000;
constexpr int kExitMs = 20000;

struct Recording {
  std::vector<int16_t> frames;  // interleaved stereo
  int rate = 0;
};

std::vector<std::string> FilesIn(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(directory.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    closedir(dir);
  }
  return names;
}

// Polls the file OpenAL Soft's writer fills until its data holds `seconds` of sound. Its header
// (written first) gives the rate and frame size; the data grows behind it as the mixer runs.
bool WaitForRecordedSeconds(const std::string& path, int seconds, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 200) {
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> header(44);
    if (file.read(reinterpret_cast<char*>(header.data()), 44)) {
      const uint32_t rate = header[24] | header[25] << 8 | header[26] << 16 | uint32_t(header[27]) << 24;
      const uint32_t frameBytes = header[32] | header[33] << 8;
      file.seekg(0, std::ios::end);
      const auto size = static_cast<uint64_t>(file.tellg());
      if (rate > 0 && frameBytes > 0 && size >= 44 + uint64_t(rate) * frameBytes * seconds) return true;
    }
    e2e::SleepMs(200);
  }
  return false;
}

class SoundEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(display.get(), nullptr) << "no X display";
    char pattern[] = "/tmp/brennmoor-sound-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    work = pattern;
  }
  void TearDown() override { system(("rm -rf '" + work + "'").c_str()); }

  // Runs the saver for `seconds` after its window appears, with the given registry values.
  Recording Record(const std::string& name, const char* values, int seconds) {
    std::string temp = work + "/" + name + "_tmp", output = work + "/" + name + ".wav";
    mkdir(temp.c_str(), 0700);
    std::string config = work + "/" + name + ".conf";
    std::ofstream(config) << "[general]\nchannels = stereo\nsample-type = int16\n[wave]\nfile = " << output << "\n";
    std::string registry = std::string("Windows Registry Editor Version 5.00\n\n"
                                       "[HKEY_CURRENT_USER\\Software\\ORVANTEK Studio\\3D Brennmoor Screensaver]\n") +
                           values;
    e2e::Program program({"/s"}, registry, {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + config, "TMPDIR=" + temp});
    EXPECT_EQ(display.WaitForWindows("Brennmoor SS", 1, kStartMs).size(), 1u);
    // The sound starts once the scene has loaded, which on a busy machine takes a while: wait
    // for the recording itself to hold the seconds asked for.
    EXPECT_TRUE(WaitForRecordedSeconds(output, seconds, kStartMs)) << output;
    display.PressKey("space");
    EXPECT_EQ(program.WaitForExit(kExitMs), 0);
    EXPECT_TRUE(FilesIn(temp).empty()) << "the audio library's copy is removed at the end";

    std::ifstream file(output, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    audio::WaveData wave;
    Recording recording;
    if (!audio::ParseWave(bytes.data(), bytes.size(), &wave) || wave.channels != 2 || wave.bitsPerSample != 16) {
      ADD_FAILURE() << "no stereo 16-bit recording in " << output << " (" << bytes.size() << " bytes)";
      return recording;
    }
    const int16_t* samples = reinterpret_cast<const int16_t*>(wave.samples);
    recording.frames.assign(samples, samples + wave.sampleBytes / 2);
    recording.rate = wave.sampleRate;
    return recording;
  }

  e2e::Display display;
  std::string work;
};

double Rms(const Recording& r, size_t first, size_t count, int channel) {
  double sum = 0;
  for (size_t i = first; i < first + count; ++i) {
    double v = r.frames[i * 2 + channel] / 32768.0;
    sum += v * v;
  }
  return std::sqrt(sum / double(count));
}

TEST_F(SoundEndToEnd, MusicAndEffectsPlayWithoutClipping) {
  Recording r = Record("defaults", "", 6);
  size_t frames = r.frames.size() / 2;
  ASSERT_GT(frames, size_t(r.rate) * 3);
  double level = (Rms(r, 0, frames, 0) + Rms(r, 0, frames, 1)) / 2;
  int peak = 0;
  for (int16_t v : r.frames) peak = std::max(peak, std::abs(int(v)));
  printf("music and effects: RMS %.4f, peak %d of 32767\n", level, peak);
  EXPECT_GT(level, 0.01);
  EXPECT_LT(peak, 32767) << "clipped";
}

TEST_F(SoundEndToEnd, EffectsMoveBetweenTheChannelsAsTheCameraFlies) {
  // Music off: what is left besides the even ambience are the six placed effects.
  Recording r = Record("effects", "\"Music\"=dword:00000001\n", 14);
  ASSERT_GT(r.rate, 0);
  size_t second = size_t(r.rate);
  size_t seconds = r.frames.size() / 2 / second;
  ASSERT_GE(seconds, 6u);
  double lowest = 1, highest = -1;
  printf("left-right balance per second:");
  for (size_t s = 1; s + 1 < seconds; ++s) {
    double left = Rms(r, s * second, second, 0), right = Rms(r, s * second, second, 1);
    double balance = (left - right) / (left + right + 1e-9);
    printf(" %.3f", balance);
    lowest = std::min(lowest, balance);
    highest = std::max(highest, balance);
  }
  printf("\n");
  EXPECT_GT(highest - lowest, 0.03) << "the effects should move between left and right";
}

}  // namespace
