// Memory-backed vorbisfile decoding for the audio library's streams.
#include "vorbis_stream.h"

#include <cstring>

namespace audio {

// Feeds a compressed file held in memory to vorbisfile through read, seek and tell callbacks, and
// hands out 16-bit samples as they are asked for. Open stores the buffer and opens the decoder;
// Read then calls ov_read, which pulls bytes back through the callbacks. The callbacks share one
// cursor, position_, which stays between 0 and size_. Open has to succeed before Read yields
// frames, and Rewind supplies the seek that looping uses.
VorbisStream::~VorbisStream() {
  if (open_) ov_clear(&file_);
}

size_t VorbisStream::ReadCallback(void* out, size_t size, size_t count, void* source) {
  auto* self = static_cast<VorbisStream*>(source);
  if (size == 0) return 0;
  size_t wanted = size * count;
  size_t left = self->size_ - self->position_;
  size_t taken = wanted < left ? wanted : left;
  memcpy(out, self->bytes_ + self->position_, taken);
  self->position_ += taken;
  return taken / size;
}

int VorbisStream::SeekCallback(void* source, ogg_int64_t offset, int whence) {
  auto* self = static_cast<VorbisStream*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(self->position_) : ogg_int64_t(self->size_);
  ogg_int64_t target = base + offset;
  // A target equal to size_ is allowed, because vorbisfile seeks to the end to learn the length.
  if (target < 0 || target > ogg_int64_t(self->size_)) return -1;
  self->position_ = size_t(target);
  return 0;
}

long VorbisStream::TellCallback(void* source) { return long(static_cast<VorbisStream*>(source)->position_); }

bool VorbisStream::Open(const uint8_t* bytes, size_t size) {
  if (open_ || bytes == nullptr || size == 0) return false;
  bytes_ = bytes;
  size_ = size;
  position_ = 0;
  ov_callbacks callbacks{ReadCallback, SeekCallback, nullptr, TellCallback};
  if (ov_open_callbacks(this, &file_, nullptr, 0, callbacks) != 0) return false;
  // Set before the channel check, so the destructor still clears a decoder whose channel count is
  // refused.
  open_ = true;
  vorbis_info* info = ov_info(&file_, -1);
  if (info == nullptr || info->channels < 1 || info->channels > 2) return false;
  channels_ = info->channels;
  sampleRate_ = int(info->rate);
  return true;
}

bool VorbisStream::Rewind() { return open_ && ov_pcm_seek(&file_, 0) == 0; }

size_t VorbisStream::Read(int16_t* out, size_t maxFrames, bool loop) {
  if (!open_ || channels_ == 0) return 0;
  size_t frames = 0;
  bool rewoundWithoutData = false;
  while (frames < maxFrames) {
    int section = 0;
    long bytes = ov_read(&file_, reinterpret_cast<char*>(out + frames * channels_),
                         int((maxFrames - frames) * channels_ * sizeof(int16_t)), 0, 2, 1, &section);
    if (bytes > 0) {
      // ov_read counts bytes: 4096 bytes of stereo are 4096 / (2 * 2) = 1024 frames.
      frames += size_t(bytes) / (channels_ * sizeof(int16_t));
      rewoundWithoutData = false;
      continue;
    }
    if (bytes == OV_HOLE) continue;  // a gap in the data: vorbisfile resynchronises by itself
    // End of file (or a fatal error): wrap when looping, but never spin on a stream that
    // yields nothing after a rewind.
    if (!loop || rewoundWithoutData || !Rewind()) break;
    rewoundWithoutData = true;
  }
  return frames;
}

}  // namespace audio
