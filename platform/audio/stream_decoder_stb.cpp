// Stream decoding with stb_vorbis, reading the file in place. It needs nothing from the
// system, so the Windows library decodes with it.
#include "stb_vorbis_config.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "stream_decoder.h"

namespace audio {
namespace {

// Owns the stb_vorbis handle from construction to destruction. Copying is deleted because two
// owners would close the same handle twice.
class StbVorbisDecoder final : public StreamDecoder {
 public:
  explicit StbVorbisDecoder(stb_vorbis* vorbis) : vorbis_(vorbis) {
    stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    // The shared Read() uses this as its stride and returns 0 at once while it is 0.
    channels_ = info.channels;
    sampleRate_ = int(info.sample_rate);
  }
  StbVorbisDecoder(const StbVorbisDecoder&) = delete;
  StbVorbisDecoder& operator=(const StbVorbisDecoder&) = delete;
  ~StbVorbisDecoder() override { stb_vorbis_close(vorbis_); }

  bool Rewind() override { return stb_vorbis_seek_start(vorbis_) != 0; }

 protected:
  size_t Decode(int16_t* out, size_t maxFrames) override {
    // The capacity is given in shorts but the result counts frames: 4096 stereo frames are asked
    // for as 8192.
    int frames = stb_vorbis_get_samples_short_interleaved(vorbis_, channels_, out, int(maxFrames) * channels_);
    return frames > 0 ? size_t(frames) : 0;
  }

 private:
  stb_vorbis* vorbis_;
};

}  // namespace

std::unique_ptr<StreamDecoder> OpenStbVorbisDecoder(const uint8_t* bytes, size_t size) {
  // stb_vorbis takes the length as an int, so larger sizes are refused before the narrowing below.
  if (bytes == nullptr || size == 0 || size > size_t(INT32_MAX)) return nullptr;
  int error = 0;
  stb_vorbis* vorbis = stb_vorbis_open_memory(bytes, int(size), &error, nullptr);
  if (vorbis == nullptr) return nullptr;
  auto decoder = std::make_unique<StbVorbisDecoder>(vorbis);
  // The decoder already owns the handle, so returning here closes it.
  if (decoder->Channels() < 1 || decoder->Channels() > 2) return nullptr;
  return decoder;
}

}  // namespace audio
