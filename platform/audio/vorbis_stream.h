// Decodes an Ogg Vorbis file held in memory into 16-bit PCM, on demand, with gapless looping.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vorbis/vorbisfile.h>

namespace audio {

class VorbisStream {
 public:
  VorbisStream() = default;
  VorbisStream(const VorbisStream&) = delete;
  VorbisStream& operator=(const VorbisStream&) = delete;
  ~VorbisStream();

  // The bytes must stay valid while the stream lives; they are read in place.
  bool Open(const uint8_t* bytes, size_t size);
  int Channels() const { return channels_; }
  int SampleRate() const { return sampleRate_; }

  // Fills up to maxFrames interleaved frames; at the end of the file it continues from the
  // start when looping, so a loop has no gap. Returns the frames written (0 = ended).
  size_t Read(int16_t* out, size_t maxFrames, bool loop);
  bool Rewind();

 private:
  static size_t ReadCallback(void* out, size_t size, size_t count, void* source);
  static int SeekCallback(void* source, ogg_int64_t offset, int whence);
  static long TellCallback(void* source);

  OggVorbis_File file_{};
  bool open_ = false;
  const uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
  int channels_ = 0;
  int sampleRate_ = 0;
};

}  // namespace audio
