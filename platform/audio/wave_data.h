// Reads the PCM format and sample bytes out of a RIFF WAVE file held in memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace audio {

struct WaveData {
  int channels = 0;
  int bitsPerSample = 0;
  int sampleRate = 0;
  const uint8_t* samples = nullptr;  // points into the file's bytes
  size_t sampleBytes = 0;            // whole frames only
};

// True when the bytes are a PCM WAVE file with 1 or 2 channels of 8 or 16 bits; every chunk
// is checked against the buffer's end.
bool ParseWave(const uint8_t* bytes, size_t size, WaveData* wave);

}  // namespace audio
