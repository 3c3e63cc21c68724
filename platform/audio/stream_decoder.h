// Decoding of an Ogg Vorbis file held in memory into 16-bit PCM, on demand, with gapless
// looping. One decoder per target: libvorbisfile on Linux, stb_vorbis on Windows; the looping
// is shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace audio {

class StreamDecoder {
 public:
  virtual ~StreamDecoder() = default;
  int Channels() const { return channels_; }
  int SampleRate() const { return sampleRate_; }

  // Fills up to maxFrames interleaved frames; at the end of the file it continues from the
  // start when looping, so a loop has no gap. Returns the frames written (0 = ended).
  size_t Read(int16_t* out, size_t maxFrames, bool loop);
  virtual bool Rewind() = 0;

 protected:
  // Decodes up to maxFrames from where the decoder stands; 0 at the end or on a fatal error.
  virtual size_t Decode(int16_t* out, size_t maxFrames) = 0;

  int channels_ = 0;
  int sampleRate_ = 0;
};

// The bytes must stay valid while the decoder lives; they are read in place. Null when they
// are not an Ogg Vorbis file with one or two channels.
std::unique_ptr<StreamDecoder> OpenVorbisFileDecoder(const uint8_t* bytes, size_t size);
std::unique_ptr<StreamDecoder> OpenStbVorbisDecoder(const uint8_t* bytes, size_t size);

using DecoderOpener = std::unique_ptr<StreamDecoder> (*)(const uint8_t* bytes, size_t size);

}  // namespace audio
