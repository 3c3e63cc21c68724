// RIFF WAVE parsing: walks the chunks of a file in memory, bounds-checked at every step.
#include "wave_data.h"

#include <cstring>

namespace audio {
namespace {

uint32_t ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

bool ParseWave(const uint8_t* bytes, size_t size, WaveData* wave) {
  if (bytes == nullptr || size < 12 || memcmp(bytes, "RIFF", 4) != 0 || memcmp(bytes + 8, "WAVE", 4) != 0) {
    return false;
  }
  WaveData found;
  bool haveFormat = false;
  size_t pos = 12;
  while (pos + 8 <= size) {
    const uint8_t* chunk = bytes + pos;
    size_t length = ReadU32(chunk + 4);
    size_t available = size - pos - 8;
    if (memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16 || length > available) return false;
      // PCM only: plain, or the extensible form whose sub-format names PCM.
      uint16_t tag = ReadU16(chunk + 8);
      bool extensiblePcm = tag == kFormatExtensible && length >= 40 && ReadU16(chunk + 8 + 24) == kFormatPcm;
      if (tag != kFormatPcm && !extensiblePcm) return false;
      found.channels = ReadU16(chunk + 10);
      found.sampleRate = static_cast<int>(ReadU32(chunk + 12));
      found.bitsPerSample = ReadU16(chunk + 22);
      haveFormat = true;
    } else if (memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return false;
      // A data chunk that claims more than the file holds is cut to what is there.
      found.samples = chunk + 8;
      found.sampleBytes = length < available ? length : available;
      break;
    }
    if (length > available) return false;
    pos += 8 + length + (length & 1);  // chunks are padded to even sizes
  }
  if (!haveFormat || found.samples == nullptr) return false;
  if (found.channels < 1 || found.channels > 2) return false;
  if (found.bitsPerSample != 8 && found.bitsPerSample != 16) return false;
  if (found.sampleRate <= 0) return false;
  size_t frame = size_t(found.channels) * (found.bitsPerSample / 8);
  found.sampleBytes -= found.sampleBytes % frame;
  *wave = found;
  return true;
}

}  // namespace audio
