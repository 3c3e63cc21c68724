// Small sound files for the audio library's tests, made by the content tools' encoders.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "sound_files.h"

inline std::vector<uint8_t> ToneWave(int channels, int frames) {
  std::vector<int16_t> pcm(size_t(frames) * channels);
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) pcm[size_t(i) * channels + c] = int16_t(8000 * std::sin(i * 0.05));
  }
  return soundgen::EncodeWave(pcm, channels, 22050);
}

inline std::vector<uint8_t> ToneVorbis(int frames) {
  std::vector<float> samples(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i) samples[2 * i] = samples[2 * i + 1] = float(0.5 * std::sin(i * 0.03));
  return soundgen::EncodeVorbis(samples, 2, 44100, 0.4f);
}
