// The output device under the audio engine: what the engine asks of OpenAL Soft on Linux and
// of DirectSound on Windows. The engine keeps the handles, the slot choice, the volume and the
// streams' decoding; a backend only moves PCM to the speakers and places it in 3-D.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "wave_data.h"

namespace audio {

// The 3-D settings of one playback, complete (the engine has already resolved the values its
// caller left unchanged). Distances are in world units, angles in degrees.
struct Spatial {
  enum Mode { kNormal, kRelative, kOff };
  Mode mode = kNormal;
  float minDistance = 1.0f;  // full volume up to here
  float maxDistance = 0.0f;  // no further attenuation beyond here; 0 = no maximum
  float insideAngle = 360.0f;
  float outsideAngle = 360.0f;
  float outsideGain = 1.0f;  // 0 … 1, outside the outer cone
};

// One playback channel of a sample. Positions are left-handed (x right, y up, z forward)
// relative to a listener that stays at the origin facing +z.
class Voice {
 public:
  virtual ~Voice() = default;
  virtual void Play(bool restart) = 0;  // restart: from the beginning even when playing
  virtual void Stop() = 0;
  virtual bool IsPlaying() = 0;
  virtual void SetLooping(bool loop) = 0;
  virtual void SetSpatial(const Spatial& spatial) = 0;
  virtual void SetPosition(const float position[3], const float velocity[3]) = 0;
};

// A sample's PCM as the device holds it; its voices play from it.
class SampleData {
 public:
  virtual ~SampleData() = default;
};

// Fills up to maxFrames interleaved 16-bit frames; returns how many it wrote, 0 = no more.
using PcmSource = std::function<size_t(int16_t* out, size_t maxFrames)>;

// A continuous PCM output that the engine's feeding thread keeps supplied.
class StreamOutput {
 public:
  virtual ~StreamOutput() = default;
  // Drops whatever is queued, fills the output from the source and starts playing.
  virtual void Start(const PcmSource& source) = 0;
  virtual void Stop() = 0;
  // Refills what has played since the last call; false once the source has run dry and all
  // of its audio has been heard.
  virtual bool Feed(const PcmSource& source) = 0;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual void SetMasterGain(float gain) = 0;  // 0 … 1, on everything this device plays
  // Negative values keep the current factor.
  virtual void Set3DFactors(float distance, float rolloff, float doppler) = 0;
  // Applies 3-D changes made since the last call (a backend may apply them at once).
  virtual void Commit3D() = 0;
  // Null when the device cannot hold the data.
  virtual std::unique_ptr<SampleData> LoadSample(const WaveData& wave, bool positional) = 0;
  virtual std::unique_ptr<Voice> CreateVoice(SampleData& sample) = 0;
  virtual std::unique_ptr<StreamOutput> CreateStream(int channels, int sampleRate) = 0;
};

// The frames one stream output holds queued: about 0.7 s at 44.1 kHz in four parts, so a
// feeding thread that wakes every 20 ms keeps it full with a wide margin.
constexpr int kStreamParts = 4;
constexpr size_t kStreamPartFrames = 8192;

// Each backend opens the system's default output; null when there is none. `window` is the
// program's main window (DirectSound ties its cooperative level to it), or null.
using DeviceOpener = std::unique_ptr<AudioDevice> (*)(uint32_t frequency, void* window);
std::unique_ptr<AudioDevice> OpenOpenAlDevice(uint32_t frequency, void* window);
std::unique_ptr<AudioDevice> OpenDirectSoundDevice(uint32_t frequency, void* window);

}  // namespace audio
