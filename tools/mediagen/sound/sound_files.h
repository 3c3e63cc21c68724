// Writers for the two sound file formats the program embeds: RIFF WAVE (PCM) and Ogg Vorbis.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

std::vector<uint8_t> EncodeWave(const std::vector<int16_t>& pcm, int channels, int sampleRate);

// Variable-bit-rate Vorbis at the given quality (-0.1 … 1.0); the stream's serial number is
// fixed so the same samples always give the same bytes. Empty on failure.
std::vector<uint8_t> EncodeVorbis(const std::vector<float>& interleaved, int channels, int sampleRate,
                                  float quality);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace soundgen
