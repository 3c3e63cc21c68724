// Stream decoding with libvorbisfile, reading the file in place through memory callbacks.
#include <vorbis/vorbisfile.h>

#include <cstring>

#include "stream_decoder.h"

namespace audio {
namespace {

// Vorbisfile gets this object's address as its data source and calls back into it for bytes, so
// the object must stay where it is while open. The callbacks share position_, which stays between
// 0 and size_.
class VorbisFileDecoder final : public StreamDecoder {
 public:
  VorbisFileDecoder(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  VorbisFileDecoder(const VorbisFileDecoder&) = delete;
  VorbisFileDecoder& operator=(const VorbisFileDecoder&) = delete;
  ~VorbisFileDecoder() override {
    // Only a successful open leaves something to clear; after a failed one vorbisfile has cleaned
    // up itself.
    if (open_) ov_clear(&file_);
  }

  bool Open() {
    // The close callback is null because the bytes belong to the caller.
    ov_callbacks callbacks{ReadCallback, SeekCallback, nullptr, TellCallback};
    if (ov_open_callbacks(this, &file_, nullptr, 0, callbacks) != 0) return false;
    // Set before the channel check, so that a file refused there is still cleared by the
    // destructor.
    open_ = true;
    vorbis_info* info = ov_info(&file_, -1);
    if (info == nullptr || info->channels < 1 || info->channels > 2) return false;
    channels_ = info->channels;
    sampleRate_ = int(info->rate);
    return true;
  }

  bool Rewind() override { return ov_pcm_seek(&file_, 0) == 0; }

 protected:
  size_t Decode(int16_t* out, size_t maxFrames) override {
    for (;;) {
      int section = 0;
      // The arguments after the length ask for little-endian, 2-byte, signed samples. The length
      // is in bytes: 4096 stereo frames make 16384. A call often yields less than asked, which is
      // why Read() keeps calling until it has enough.
      long bytes = ov_read(&file_, reinterpret_cast<char*>(out), int(maxFrames * channels_ * sizeof(int16_t)), 0, 2, 1,
                           &section);
      if (bytes == OV_HOLE) continue;  // a gap in the data: vorbisfile resynchronises by itself
      return bytes > 0 ? size_t(bytes) / (channels_ * sizeof(int16_t)) : 0;
    }
  }

 private:
  static size_t ReadCallback(void* out, size_t size, size_t count, void* source) {
    auto* self = static_cast<VorbisFileDecoder*>(source);
    if (size == 0) return 0;
    size_t wanted = size * count;
    // Cannot wrap below zero, because neither reading nor seeking moves position_ past size_.
    size_t left = self->size_ - self->position_;
    size_t taken = wanted < left ? wanted : left;
    memcpy(out, self->bytes_ + self->position_, taken);
    self->position_ += taken;
    // Counts whole items, as fread does: with size 1, a request for 8500 when 500 bytes are left
    // returns 500, and the next returns 0.
    return taken / size;
  }

  static int SeekCallback(void* source, ogg_int64_t offset, int whence) {
    auto* self = static_cast<VorbisFileDecoder*>(source);
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? ogg_int64_t(self->position_)
                                            : ogg_int64_t(self->size_);
    ogg_int64_t target = base + offset;
    // The end itself is a valid target, since vorbisfile seeks there to learn the length. A
    // refused seek leaves the position unchanged.
    if (target < 0 || target > ogg_int64_t(self->size_)) return -1;
    self->position_ = size_t(target);
    return 0;
  }

  static long TellCallback(void* source) { return long(static_cast<VorbisFileDecoder*>(source)->position_); }

  OggVorbis_File file_{};
  bool open_ = false;
  const uint8_t* bytes_;
  size_t size_;
  size_t position_ = 0;
};

}  // namespace

std::unique_ptr<StreamDecoder> OpenVorbisFileDecoder(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size == 0) return nullptr;
  auto decoder = std::make_unique<VorbisFileDecoder>(bytes, size);
  if (!decoder->Open()) return nullptr;
  return decoder;
}

}  // namespace audio
