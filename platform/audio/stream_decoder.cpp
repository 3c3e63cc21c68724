// The looping shared by every stream decoder.
#include "stream_decoder.h"

namespace audio {

size_t StreamDecoder::Read(int16_t* out, size_t maxFrames, bool loop) {
  if (channels_ == 0) return 0;
  size_t frames = 0;
  bool rewoundWithoutData = false;
  while (frames < maxFrames) {
    size_t got = Decode(out + frames * size_t(channels_), maxFrames - frames);
    if (got > 0) {
      frames += got;
      rewoundWithoutData = false;
      continue;
    }
    // End of file (or a fatal error): wrap when looping, but never spin on a stream that
    // yields nothing after a rewind.
    if (!loop || rewoundWithoutData || !Rewind()) break;
    rewoundWithoutData = true;
  }
  return frames;
}

}  // namespace audio
