// OpenAL Soft behind the audio library's entry points. Positions arrive in left-handed
// coordinates (x right, y up, z forward) and are handed to OpenAL with z negated; the
// listener stays at OpenAL's default place, which then faces +z as the program expects.
// Distance attenuation follows DirectSound3D: full volume inside the minimum distance, then
// minimum / (minimum + rolloff × (d − minimum)), which is OpenAL's inverse-distance-clamped model.
#include "audio_engine.h"

#include <bass.h>

#include <cfloat>
#include <chrono>

#include "wave_data.h"

namespace audio {
namespace {

ALenum PcmFormat(int channels, int bits) {
  if (channels == 1) return bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
  return bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

void PlaceSource(ALuint source, bool positional) {
  alSourcei(source, AL_SOURCE_RELATIVE, positional ? AL_FALSE : AL_TRUE);
  alSource3f(source, AL_POSITION, 0, 0, 0);
  alSource3f(source, AL_VELOCITY, 0, 0, 0);
  if (!positional) alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
}

}  // namespace

AudioEngine& AudioEngine::Instance() {
  static AudioEngine engine;
  return engine;
}

AudioEngine::~AudioEngine() {
  if (!feeder_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    running_ = false;
  }
  feeder_.join();
}

bool AudioEngine::Fail(int code) {
  error_ = code;
  return false;
}

bool AudioEngine::Succeed() {
  error_ = BASS_OK;
  return true;
}

bool AudioEngine::Ready() { return context_ != nullptr || Fail(BASS_ERROR_INIT); }

int AudioEngine::ErrorCode() {
  std::lock_guard lock(mutex_);
  return error_;
}

bool AudioEngine::Init(int device, uint32_t frequency, uint32_t flags) {
  std::lock_guard lock(mutex_);
  if (context_ != nullptr) return Fail(BASS_ERROR_ALREADY);
  // Device 1 is the first real output, -1 the default one; both mean OpenAL's default device.
  if (device != 1 && device != -1) return Fail(BASS_ERROR_DEVICE);
  device_ = alcOpenDevice(nullptr);
  if (device_ == nullptr) return Fail(BASS_ERROR_DRIVER);
  ALCint attributes[] = {ALC_FREQUENCY, ALCint(frequency ? frequency : 44100), 0};
  context_ = alcCreateContext(device_, attributes);
  if (context_ == nullptr || !alcMakeContextCurrent(context_)) {
    if (context_ != nullptr) alcDestroyContext(context_);
    context_ = nullptr;
    alcCloseDevice(device_);
    device_ = nullptr;
    return Fail(BASS_ERROR_DRIVER);
  }
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alListenerf(AL_GAIN, volume_ / 100.0f);
  decodeBuffer_.resize(kStreamBufferFrames * 2);
  running_ = true;
  feeder_ = std::thread([this] { FeedLoop(); });
  return Succeed();
}

void AudioEngine::ReleaseEverything() {
  for (auto& [handle, stream] : streams_) {
    alSourceStop(stream.source);
    alSourcei(stream.source, AL_BUFFER, 0);
    alDeleteSources(1, &stream.source);
    alDeleteBuffers(kStreamBuffers, stream.buffers);
  }
  streams_.clear();
  for (auto& [handle, channel] : channels_) {
    alSourceStop(channel.source);
    alDeleteSources(1, &channel.source);
  }
  channels_.clear();
  for (auto& [handle, sample] : samples_) alDeleteBuffers(1, &sample.buffer);
  samples_.clear();
}

bool AudioEngine::Free() {
  std::unique_lock lock(mutex_);
  if (!Ready()) return false;
  running_ = false;
  lock.unlock();
  feeder_.join();
  lock.lock();
  ReleaseEverything();
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context_);
  alcCloseDevice(device_);
  context_ = nullptr;
  device_ = nullptr;
  return Succeed();
}

bool AudioEngine::Start() {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  alcProcessContext(context_);
  return Succeed();
}

bool AudioEngine::Stop() {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  for (auto& [handle, channel] : channels_) alSourceStop(channel.source);
  for (auto& [handle, stream] : streams_) StopStream(stream);
  return Succeed();
}

uint32_t AudioEngine::GetVolume() {
  std::lock_guard lock(mutex_);
  if (!Ready()) return uint32_t(-1);
  Succeed();
  return volume_;
}

bool AudioEngine::SetVolume(uint32_t volume) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  if (volume > 100) return Fail(BASS_ERROR_ILLPARAM);
  volume_ = volume;
  alListenerf(AL_GAIN, volume / 100.0f);
  return Succeed();
}

bool AudioEngine::Set3DFactors(float distance, float rolloff, float doppler) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  // Negative values keep the current factor. The distance factor only scales velocities for
  // the Doppler shift, which OpenAL derives from its speed of sound.
  if (distance > 0) alSpeedOfSound(343.3f / distance);
  if (doppler >= 0) alDopplerFactor(doppler);
  if (rolloff >= 0) {
    rolloff_ = rolloff;
    for (auto& [handle, channel] : channels_) {
      if (samples_[channel.sample].flags & BASS_SAMPLE_3D) alSourcef(channel.source, AL_ROLLOFF_FACTOR, rolloff);
    }
  }
  return Succeed();
}

Handle AudioEngine::SampleLoad(const void* bytes, uint32_t length, uint32_t maxPlaybacks, uint32_t flags) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return 0;
  WaveData wave;
  if (!ParseWave(static_cast<const uint8_t*>(bytes), length, &wave)) return Fail(BASS_ERROR_FILEFORM);
  if ((flags & BASS_SAMPLE_3D) && wave.channels != 1) return Fail(BASS_ERROR_NO3D);
  Sample sample;
  sample.flags = flags;
  sample.maxPlaybacks = maxPlaybacks ? maxPlaybacks : 1;
  sample.loop = flags & BASS_SAMPLE_LOOP;
  alGenBuffers(1, &sample.buffer);
  alBufferData(sample.buffer, PcmFormat(wave.channels, wave.bitsPerSample), wave.samples, ALsizei(wave.sampleBytes),
               wave.sampleRate);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &sample.buffer);
    return Fail(BASS_ERROR_MEM);
  }
  Handle handle = NewHandle();
  samples_[handle] = std::move(sample);
  Succeed();
  return handle;
}

Handle AudioEngine::SampleGetChannel(Handle sampleHandle, bool onlyNew) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return 0;
  auto found = samples_.find(sampleHandle);
  if (found == samples_.end()) return Fail(BASS_ERROR_HANDLE);
  Sample& sample = found->second;
  for (Handle handle : sample.channels) {
    ALint state = 0;
    alGetSourcei(channels_[handle].source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && !onlyNew) {
      Succeed();
      return handle;
    }
  }
  if (sample.channels.size() >= sample.maxPlaybacks) {
    // Every playback is busy: with an override mode the oldest one is taken over.
    if (onlyNew || (sample.flags & BASS_SAMPLE_OVER_DIST) == 0 || sample.channels.empty()) return Fail(BASS_ERROR_NOCHAN);
    Handle handle = sample.channels.front();
    alSourceStop(channels_[handle].source);
    Succeed();
    return handle;
  }
  Channel channel;
  channel.sample = sampleHandle;
  alGenSources(1, &channel.source);
  alSourcei(channel.source, AL_BUFFER, ALint(sample.buffer));
  alSourcei(channel.source, AL_LOOPING, sample.loop ? AL_TRUE : AL_FALSE);
  bool positional = sample.flags & BASS_SAMPLE_3D;
  PlaceSource(channel.source, positional);
  if (positional) alSourcef(channel.source, AL_ROLLOFF_FACTOR, rolloff_);
  Handle handle = NewHandle();
  channels_[handle] = channel;
  sample.channels.push_back(handle);
  Succeed();
  return handle;
}

bool AudioEngine::SampleStop(Handle sampleHandle) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  auto found = samples_.find(sampleHandle);
  if (found == samples_.end()) return Fail(BASS_ERROR_HANDLE);
  for (Handle handle : found->second.channels) alSourceStop(channels_[handle].source);
  return Succeed();
}

bool AudioEngine::SampleFree(Handle sampleHandle) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  auto found = samples_.find(sampleHandle);
  if (found == samples_.end()) return Fail(BASS_ERROR_HANDLE);
  for (Handle handle : found->second.channels) {
    alSourceStop(channels_[handle].source);
    alDeleteSources(1, &channels_[handle].source);
    channels_.erase(handle);
  }
  alDeleteBuffers(1, &found->second.buffer);
  samples_.erase(found);
  return Succeed();
}

Handle AudioEngine::StreamCreate(const void* bytes, uint32_t length, uint32_t flags) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return 0;
  Stream stream;
  stream.decoder = std::make_unique<VorbisStream>();
  if (!stream.decoder->Open(static_cast<const uint8_t*>(bytes), length)) return Fail(BASS_ERROR_FILEFORM);
  stream.format = PcmFormat(stream.decoder->Channels(), 16);
  stream.loop = flags & BASS_SAMPLE_LOOP;
  alGenSources(1, &stream.source);
  alGenBuffers(kStreamBuffers, stream.buffers);
  PlaceSource(stream.source, false);
  Handle handle = NewHandle();
  streams_[handle] = std::move(stream);
  Succeed();
  return handle;
}

bool AudioEngine::StreamFree(Handle streamHandle) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  auto found = streams_.find(streamHandle);
  if (found == streams_.end()) return Fail(BASS_ERROR_HANDLE);
  StopStream(found->second);
  alDeleteSources(1, &found->second.source);
  alDeleteBuffers(kStreamBuffers, found->second.buffers);
  streams_.erase(found);
  return Succeed();
}

void AudioEngine::StopStream(Stream& stream) {
  stream.playing = false;
  alSourceStop(stream.source);
  alSourcei(stream.source, AL_BUFFER, 0);  // unqueues every buffer
}

bool AudioEngine::FillAndQueue(Stream& stream, ALuint buffer) {
  size_t frames = stream.decoder->Read(decodeBuffer_.data(), kStreamBufferFrames, stream.loop);
  if (frames == 0) return false;
  alBufferData(buffer, stream.format, decodeBuffer_.data(),
               ALsizei(frames * stream.decoder->Channels() * sizeof(int16_t)), stream.decoder->SampleRate());
  alSourceQueueBuffers(stream.source, 1, &buffer);
  return true;
}

void AudioEngine::PrimeStream(Stream& stream) {
  StopStream(stream);
  stream.decoder->Rewind();
  stream.drained = false;
  for (ALuint buffer : stream.buffers) {
    if (!FillAndQueue(stream, buffer)) {
      stream.drained = true;
      break;
    }
  }
  stream.playing = true;
  alSourcePlay(stream.source);
}

bool AudioEngine::ChannelPlay(Handle handle, bool restart) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  if (auto stream = streams_.find(handle); stream != streams_.end()) {
    if (restart || !stream->second.playing) PrimeStream(stream->second);
    return Succeed();
  }
  if (auto channel = channels_.find(handle); channel != channels_.end()) {
    ALint state = 0;
    alGetSourcei(channel->second.source, AL_SOURCE_STATE, &state);
    if (restart) alSourceStop(channel->second.source);
    if (restart || state != AL_PLAYING) alSourcePlay(channel->second.source);
    return Succeed();
  }
  return Fail(BASS_ERROR_HANDLE);
}

uint32_t AudioEngine::ChannelIsActive(Handle handle) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return BASS_ACTIVE_STOPPED;
  if (auto stream = streams_.find(handle); stream != streams_.end()) {
    return stream->second.playing ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED;
  }
  if (auto channel = channels_.find(handle); channel != channels_.end()) {
    ALint state = 0;
    alGetSourcei(channel->second.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING ? BASS_ACTIVE_PLAYING : state == AL_PAUSED ? BASS_ACTIVE_PAUSED : BASS_ACTIVE_STOPPED;
  }
  return BASS_ACTIVE_STOPPED;
}

bool AudioEngine::ChannelSetFlags(Handle handle, uint32_t flags) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  bool loop = flags & BASS_SAMPLE_LOOP;
  if (auto stream = streams_.find(handle); stream != streams_.end()) {
    stream->second.loop = loop;
    return Succeed();
  }
  // A sample handle sets the default of the sample and of every playback it already has.
  if (auto sample = samples_.find(handle); sample != samples_.end()) {
    sample->second.loop = loop;
    for (Handle channel : sample->second.channels) alSourcei(channels_[channel].source, AL_LOOPING, loop);
    return Succeed();
  }
  if (auto channel = channels_.find(handle); channel != channels_.end()) {
    alSourcei(channel->second.source, AL_LOOPING, loop);
    return Succeed();
  }
  return Fail(BASS_ERROR_HANDLE);
}

bool AudioEngine::ChannelSet3DAttributes(Handle handle, int mode, float minDistance, float maxDistance,
                                         int insideAngle, int outsideAngle, int outsideVolume) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  auto found = channels_.find(handle);
  if (found == channels_.end() || !(samples_[found->second.sample].flags & BASS_SAMPLE_3D)) {
    return Fail(BASS_ERROR_HANDLE);
  }
  ALuint source = found->second.source;
  // Negative values (and -1 angles) leave the current setting, as the library documents.
  if (mode >= 0) {
    alSourcei(source, AL_SOURCE_RELATIVE, mode == BASS_3DMODE_NORMAL ? AL_FALSE : AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, mode == BASS_3DMODE_OFF ? 0.0f : rolloff_);
    if (mode == BASS_3DMODE_OFF) alSource3f(source, AL_POSITION, 0, 0, 0);
  }
  if (minDistance > 0) alSourcef(source, AL_REFERENCE_DISTANCE, minDistance);
  if (maxDistance == 0) alSourcef(source, AL_MAX_DISTANCE, FLT_MAX);  // 0: no maximum
  else if (maxDistance > 0) alSourcef(source, AL_MAX_DISTANCE, maxDistance);
  if (insideAngle >= 0) alSourcef(source, AL_CONE_INNER_ANGLE, float(insideAngle > 360 ? 360 : insideAngle));
  if (outsideAngle >= 0) alSourcef(source, AL_CONE_OUTER_ANGLE, float(outsideAngle > 360 ? 360 : outsideAngle));
  if (outsideVolume >= 0) alSourcef(source, AL_CONE_OUTER_GAIN, (outsideVolume > 100 ? 100 : outsideVolume) / 100.0f);
  return Succeed();
}

bool AudioEngine::ChannelSet3DPosition(Handle handle, const float* position, const float* velocity) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  auto found = channels_.find(handle);
  if (found == channels_.end()) return Fail(BASS_ERROR_HANDLE);
  if (position != nullptr) alSource3f(found->second.source, AL_POSITION, position[0], position[1], -position[2]);
  if (velocity != nullptr) alSource3f(found->second.source, AL_VELOCITY, velocity[0], velocity[1], -velocity[2]);
  return Succeed();
}

void AudioEngine::FeedStreams() {
  for (auto& [handle, stream] : streams_) {
    if (!stream.playing) continue;
    ALint processed = 0;
    alGetSourcei(stream.source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
      ALuint buffer = 0;
      alSourceUnqueueBuffers(stream.source, 1, &buffer);
      if (!stream.drained && !FillAndQueue(stream, buffer)) stream.drained = true;
    }
    ALint state = 0, queued = 0;
    alGetSourcei(stream.source, AL_SOURCE_STATE, &state);
    alGetSourcei(stream.source, AL_BUFFERS_QUEUED, &queued);
    if (state != AL_PLAYING) {
      if (queued > 0) alSourcePlay(stream.source);  // starved: resume with what is queued
      else stream.playing = false;                  // played to its end
    }
  }
}

void AudioEngine::FeedLoop() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (!running_) return;
      FeedStreams();
    }
    // Four buffers of 8192 frames hold about 0.7 s at 44.1 kHz: waking every 20 ms keeps them full.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace audio
