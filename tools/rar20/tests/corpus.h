// Deterministic test inputs for the compressor: text, noise, runs, 16-bit PCM with 1, 2 and 4
// interleaved byte channels, and sizes around the 1 MB window.
#pragma once

#include <math.h>
#include <stdint.h>

#include <string>
#include <vector>

inline std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    out[i] = uint8_t(seed >> 24);
  }
  return out;
}

inline std::vector<uint8_t> Text(size_t size, uint32_t seed) {
  static const char* words[] = {"terrain", "river", "spray", "grass", "camera", "track", "the",
                                "of", "and", "texture", "shader", "vertex", "model", "sky"};
  std::string out;
  while (out.size() < size) {
    seed = seed * 1664525u + 1013904223u;
    out += words[(seed >> 16) % 14];
    out += (seed >> 8) % 9 == 0 ? ".\n" : " ";
  }
  out.resize(size);
  return std::vector<uint8_t>(out.begin(), out.end());
}

// 16-bit little-endian PCM: a chord with a little noise, channels interleaved.
inline std::vector<uint8_t> Pcm16(size_t frames, uint32_t channels, uint32_t seed) {
  std::vector<uint8_t> out;
  for (size_t t = 0; t < frames; ++t) {
    for (uint32_t c = 0; c < channels; ++c) {
      seed = seed * 1664525u + 1013904223u;
      const double v = 6000 * sin(t * (0.031 + 0.007 * c)) + 2500 * sin(t * 0.0113) +
                       double(int32_t(seed >> 24) - 128) / 4;
      const int16_t s = int16_t(v);
      out.push_back(uint8_t(s));
      out.push_back(uint8_t(uint16_t(s) >> 8));
    }
  }
  return out;
}

// 8-bit unsigned PCM, one channel.
inline std::vector<uint8_t> Pcm8(size_t frames, uint32_t seed) {
  std::vector<uint8_t> out;
  for (size_t t = 0; t < frames; ++t) {
    seed = seed * 1664525u + 1013904223u;
    out.push_back(uint8_t(128 + 90 * sin(t * 0.021) + 20 * sin(t * 0.0037) + ((seed >> 24) & 3)));
  }
  return out;
}
