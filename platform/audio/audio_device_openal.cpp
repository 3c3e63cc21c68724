// The output device over OpenAL Soft. Positions arrive in left-handed coordinates (x right,
// y up, z forward) and are handed to OpenAL with z negated; the listener stays at OpenAL's
// default place, which then faces +z as the program expects. Distance attenuation follows
// DirectSound3D: full volume inside the minimum distance, then
// minimum / (minimum + rolloff × (d − minimum)), which is OpenAL's inverse-distance-clamped model.
#include <AL/al.h>
#include <AL/alc.h>
#include <alsa/asoundlib.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "audio_device.h"

namespace audio {
namespace {

ALenum PcmFormat(int channels, int bits) {
  if (channels == 1) return bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
  return bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

// Unpositioned sources play at the listener, unattenuated.
void PlaceAtListener(ALuint source) {
  alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(source, AL_POSITION, 0, 0, 0);
  alSource3f(source, AL_VELOCITY, 0, 0, 0);
  alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
}

bool SourcePlaying(ALuint source) {
  ALint state = 0;
  alGetSourcei(source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

struct OpenAlSample final : SampleData {
  ~OpenAlSample() override { alDeleteBuffers(1, &buffer); }
  ALuint buffer = 0;
  bool positional = false;
};

class OpenAlVoice;

class OpenAlDevice final : public AudioDevice {
 public:
  OpenAlDevice(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  }
  ~OpenAlDevice() override {
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }

  void SetMasterGain(float gain) override { alListenerf(AL_GAIN, gain); }
  void Set3DFactors(float distance, float rolloff, float doppler) override;
  void Commit3D() override {}  // OpenAL applies every change at once
  std::unique_ptr<SampleData> LoadSample(const WaveData& wave, bool positional) override;
  std::unique_ptr<Voice> CreateVoice(SampleData& sample) override;
  std::unique_ptr<StreamOutput> CreateStream(int channels, int sampleRate) override;

  // OpenAL's roll-off is a property of each source; the device's factor reaches every
  // positional voice it has made.
  float Rolloff() const { return rolloff_; }
  void Forget(OpenAlVoice* voice) { voices_.erase(voice); }

 private:
  ALCdevice* device_;
  ALCcontext* context_;
  float rolloff_ = 1.0f;
  std::set<OpenAlVoice*> voices_;
};

class OpenAlVoice final : public Voice {
 public:
  OpenAlVoice(OpenAlDevice& device, const OpenAlSample& sample) : device_(device), positional_(sample.positional) {
    alGenSources(1, &source_);
    alSourcei(source_, AL_BUFFER, ALint(sample.buffer));
    if (positional_) {
      alSourcei(source_, AL_SOURCE_RELATIVE, AL_FALSE);
      alSourcef(source_, AL_ROLLOFF_FACTOR, device.Rolloff());
    } else {
      PlaceAtListener(source_);
    }
  }
  ~OpenAlVoice() override {
    device_.Forget(this);
    alSourceStop(source_);
    alDeleteSources(1, &source_);
  }

  void Play(bool restart) override {
    bool playing = SourcePlaying(source_);
    if (restart) alSourceStop(source_);
    if (restart || !playing) alSourcePlay(source_);
  }
  void Stop() override { alSourceStop(source_); }
  bool IsPlaying() override { return SourcePlaying(source_); }
  void SetLooping(bool loop) override { alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE); }

  void SetSpatial(const Spatial& spatial) override {
    mode_ = spatial.mode;
    alSourcei(source_, AL_SOURCE_RELATIVE, spatial.mode == Spatial::kNormal ? AL_FALSE : AL_TRUE);
    ApplyRolloff(device_.Rolloff());
    if (spatial.mode == Spatial::kOff) alSource3f(source_, AL_POSITION, 0, 0, 0);
    alSourcef(source_, AL_REFERENCE_DISTANCE, spatial.minDistance);
    alSourcef(source_, AL_MAX_DISTANCE, spatial.maxDistance > 0 ? spatial.maxDistance : FLT_MAX);
    alSourcef(source_, AL_CONE_INNER_ANGLE, spatial.insideAngle);
    alSourcef(source_, AL_CONE_OUTER_ANGLE, spatial.outsideAngle);
    alSourcef(source_, AL_CONE_OUTER_GAIN, spatial.outsideGain);
  }

  void SetPosition(const float position[3], const float velocity[3]) override {
    if (mode_ == Spatial::kOff) return;
    alSource3f(source_, AL_POSITION, position[0], position[1], -position[2]);
    alSource3f(source_, AL_VELOCITY, velocity[0], velocity[1], -velocity[2]);
  }

  void ApplyRolloff(float rolloff) {
    if (positional_) alSourcef(source_, AL_ROLLOFF_FACTOR, mode_ == Spatial::kOff ? 0.0f : rolloff);
  }

 private:
  OpenAlDevice& device_;
  const bool positional_;
  Spatial::Mode mode_ = Spatial::kNormal;
  ALuint source_ = 0;
};

// Four buffers queued on one source; each one that has played is refilled and queued again.
class OpenAlStream final : public StreamOutput {
 public:
  OpenAlStream(int channels, int sampleRate)
      : channels_(channels), sampleRate_(sampleRate), format_(PcmFormat(channels, 16)),
        pcm_(kStreamPartFrames * size_t(channels)) {
    alGenSources(1, &source_);
    alGenBuffers(kStreamParts, buffers_);
    PlaceAtListener(source_);
  }
  ~OpenAlStream() override {
    Stop();
    alDeleteSources(1, &source_);
    alDeleteBuffers(kStreamParts, buffers_);
  }

  void Start(const PcmSource& source) override {
    Stop();
    for (ALuint buffer : buffers_) {
      if (!FillAndQueue(source, buffer)) break;
    }
    alSourcePlay(source_);
  }

  void Stop() override {
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);  // unqueues every buffer
  }

  bool Feed(const PcmSource& source) override {
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
      ALuint buffer = 0;
      alSourceUnqueueBuffers(source_, 1, &buffer);
      FillAndQueue(source, buffer);
    }
    ALint queued = 0;
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    if (SourcePlaying(source_)) return true;
    if (queued == 0) return false;  // played to its end
    alSourcePlay(source_);          // starved: resume with what is queued
    return true;
  }

 private:
  bool FillAndQueue(const PcmSource& source, ALuint buffer) {
    size_t frames = source(pcm_.data(), kStreamPartFrames);
    if (frames == 0) return false;
    alBufferData(buffer, format_, pcm_.data(), ALsizei(frames * size_t(channels_) * sizeof(int16_t)), sampleRate_);
    alSourceQueueBuffers(source_, 1, &buffer);
    return true;
  }

  const int channels_;
  const int sampleRate_;
  const ALenum format_;
  std::vector<int16_t> pcm_;
  ALuint source_ = 0;
  ALuint buffers_[kStreamParts] = {};
};

void OpenAlDevice::Set3DFactors(float distance, float rolloff, float doppler) {
  // The distance factor only scales velocities for the Doppler shift, which OpenAL derives
  // from its speed of sound.
  if (distance > 0) alSpeedOfSound(343.3f / distance);
  if (doppler >= 0) alDopplerFactor(doppler);
  if (rolloff >= 0) {
    rolloff_ = rolloff;
    for (OpenAlVoice* voice : voices_) voice->ApplyRolloff(rolloff);
  }
}

std::unique_ptr<SampleData> OpenAlDevice::LoadSample(const WaveData& wave, bool positional) {
  auto sample = std::make_unique<OpenAlSample>();
  sample->positional = positional;
  alGetError();  // report only what this load causes
  alGenBuffers(1, &sample->buffer);
  alBufferData(sample->buffer, PcmFormat(wave.channels, wave.bitsPerSample), wave.samples, ALsizei(wave.sampleBytes),
               wave.sampleRate);
  if (alGetError() != AL_NO_ERROR) return nullptr;
  return sample;
}

std::unique_ptr<Voice> OpenAlDevice::CreateVoice(SampleData& sample) {
  auto voice = std::make_unique<OpenAlVoice>(*this, static_cast<OpenAlSample&>(sample));
  voices_.insert(voice.get());
  return voice;
}

std::unique_ptr<StreamOutput> OpenAlDevice::CreateStream(int channels, int sampleRate) {
  return std::make_unique<OpenAlStream>(channels, sampleRate);
}

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// With no output to be had, OpenAL Soft and alsa-lib each report every backend and
// configuration step that failed. The library says it once instead, unless the user asked
// OpenAL Soft for its log (which it reads once, when a process first opens a device).
class QuietDeviceProbe {
 public:
  QuietDeviceProbe() : quiet_(getenv("ALSOFT_LOGLEVEL") == nullptr) {
    if (!quiet_) return;
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    snd_lib_error_set_handler(IgnoreAlsaError);
  }
  QuietDeviceProbe(const QuietDeviceProbe&) = delete;
  QuietDeviceProbe& operator=(const QuietDeviceProbe&) = delete;
  ~QuietDeviceProbe() {
    if (!quiet_) return;
    snd_lib_error_set_handler(nullptr);
    unsetenv("ALSOFT_LOGLEVEL");
  }

 private:
  const bool quiet_;
};

ALCdevice* OpenDefaultOutput() {
  QuietDeviceProbe quiet;
  ALCdevice* device = alcOpenDevice(nullptr);
  if (device == nullptr) {
    fputs("sound: no audio output device; running without sound (ALSOFT_LOGLEVEL=3 shows why)\n", stderr);
  }
  return device;
}

}  // namespace

std::unique_ptr<AudioDevice> OpenOpenAlDevice(uint32_t frequency, void* /*window*/) {
  ALCdevice* device = OpenDefaultOutput();
  if (device == nullptr) return nullptr;
  ALCint attributes[] = {ALC_FREQUENCY, ALCint(frequency), 0};
  ALCcontext* context = alcCreateContext(device, attributes);
  if (context == nullptr || !alcMakeContextCurrent(context)) {
    if (context != nullptr) alcDestroyContext(context);
    alcCloseDevice(device);
    return nullptr;
  }
  return std::make_unique<OpenAlDevice>(device, context);
}

}  // namespace audio
