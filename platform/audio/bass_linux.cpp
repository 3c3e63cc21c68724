// The Linux audio library: output through OpenAL Soft, streams decoded by libvorbisfile.
#include "audio_engine.h"

namespace audio {

AudioEngine& AudioEngine::Instance() {
  static AudioEngine engine(OpenOpenAlDevice, OpenVorbisFileDecoder);
  return engine;
}

}  // namespace audio
