// The Windows audio library: output through DirectSound 8, streams decoded by stb_vorbis.
#include "audio_engine.h"

namespace audio {

AudioEngine& AudioEngine::Instance() {
  static AudioEngine engine(OpenDirectSoundDevice, OpenStbVorbisDecoder);
  return engine;
}

}  // namespace audio
