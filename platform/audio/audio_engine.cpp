// The meaning of the audio library's entry points, the same on every target: handles and
// error codes, a sample's playback slots and their takeover, the program's own output volume,
// the 3-D settings a caller may leave unchanged, and the streams' feeding thread.
#include "audio_engine.h"

#include <bass.h>

#include <algorithm>
#include <chrono>

namespace audio {
namespace {

// Turns calls on numeric handles into work on samples, playbacks and streams, held in three maps
// under one mutex that the calling threads share with the feeding thread. Init must open the
// device and start that thread before the other calls can do their work; Free undoes both. A
// sample lists the handles of its playbacks and each playback names its sample, so the two sides
// have to change together. Stream audio is pulled from the decoder through SourceOf, first by
// ChannelPlay to fill the output, then by FeedLoop until the output reports its end.
constexpr uint32_t kOverrideFlags = BASS_SAMPLE_OVER_VOL | BASS_SAMPLE_OVER_POS | BASS_SAMPLE_OVER_DIST;

// Left squared because TakeOver only compares distances: (3, 0, 4) gives 25 and (0, 0, 6) gives
// 36, the same order as 5 and 6.
float SquaredDistance(const float position[3]) {
  return position[0] * position[0] + position[1] * position[1] + position[2] * position[2];
}

}  // namespace

// Opens nothing yet: the device opener runs in Init, the decoder opener in each StreamCreate.
AudioEngine::AudioEngine(DeviceOpener openDevice, DecoderOpener openDecoder)
    : openDevice_(openDevice), openDecoder_(openDecoder) {}

// Destroying a std::thread that is still joinable ends the process, so the feeder is joined here
// unless Free has already done it or Init never started it.
AudioEngine::~AudioEngine() {
  if (!feeder_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    running_ = false;
  }
  feeder_.join();
}

// Called with mutex_ held. The false it returns becomes 0 in functions that return a Handle, so
// they can return Fail(...) directly.
bool AudioEngine::Fail(int code) {
  error_ = code;
  return false;
}

bool AudioEngine::Succeed() {
  error_ = BASS_OK;
  return true;
}

// Not a plain query: without a device it also records BASS_ERROR_INIT, so callers just return
// their own failure value. Needs mutex_ held.
bool AudioEngine::Ready() { return device_ != nullptr || Fail(BASS_ERROR_INIT); }

int AudioEngine::ErrorCode() {
  std::lock_guard lock(mutex_);
  return error_;
}

bool AudioEngine::Init(int device, uint32_t frequency, uint32_t flags, void* window) {
  std::lock_guard lock(mutex_);
  if (device_ != nullptr) return Fail(BASS_ERROR_ALREADY);
  // Device 1 is the first real output, -1 the default one; both mean the system's default.
  if (device != 1 && device != -1) return Fail(BASS_ERROR_DEVICE);
  // A frequency of 0 selects 44100 Hz.
  device_ = openDevice_(frequency ? frequency : 44100, window);
  if (device_ == nullptr) return Fail(BASS_ERROR_DRIVER);
  // volume_ outlives Free, so a volume set earlier is applied again to the newly opened device.
  device_->SetMasterGain(volume_ / 100.0f);
  // Set before the thread exists, since FeedLoop returns as soon as it finds running_ false.
  running_ = true;
  feeder_ = std::thread([this] { FeedLoop(); });
  return Succeed();
}

// Called with mutex_ held and the feeder finished. OpenAL will not delete a buffer still attached
// to a source, and an OpenAlVoice calls back into its device when destroyed.
void AudioEngine::ReleaseEverything() {
  // Playbacks go before the samples they play, and everything before the device.
  streams_.clear();
  channels_.clear();
  samples_.clear();
}

bool AudioEngine::Free() {
  std::unique_lock lock(mutex_);
  if (!Ready()) return false;
  running_ = false;
  // FeedLoop takes mutex_ on each pass, so joining with the lock held would deadlock. The feeder
  // sees running_ false after at most one sleep of about 20 ms.
  lock.unlock();
  feeder_.join();
  lock.lock();
  ReleaseEverything();
  device_.reset();
  return Succeed();
}

bool AudioEngine::Start() {
  std::lock_guard lock(mutex_);
  return Ready() && Succeed();
}

bool AudioEngine::Stop() {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  for (auto& [handle, channel] : channels_) channel.voice->Stop();
  for (auto& [handle, stream] : streams_) {
    // Keeps FeedLoop away from the stopped output. Handles stay valid, and a later ChannelPlay
    // starts the stream from its beginning.
    stream.playing = false;
    stream.output->Stop();
  }
  return Succeed();
}

// The volume is the program's own, not the system's: it scales what this library plays.
uint32_t AudioEngine::GetVolume() {
  std::lock_guard lock(mutex_);
  // Failure is the largest uint32_t, which cannot be mistaken for a volume because SetVolume
  // accepts only 0 to 100.
  if (!Ready()) return uint32_t(-1);
  Succeed();
  return volume_;
}

bool AudioEngine::SetVolume(uint32_t volume) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  if (volume > 100) return Fail(BASS_ERROR_ILLPARAM);
  volume_ = volume;
  device_->SetMasterGain(volume / 100.0f);
  return Succeed();
}

bool AudioEngine::Set3DFactors(float distance, float rolloff, float doppler) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  // Values go through unfiltered; the OpenAL device itself skips a distance of 0 or less and a
  // negative rolloff or doppler.
  device_->Set3DFactors(distance, rolloff, doppler);
  return Succeed();
}

void AudioEngine::Apply3D() {
  std::lock_guard lock(mutex_);
  if (Ready()) device_->Commit3D();
}

Handle AudioEngine::SampleLoad(const void* bytes, uint32_t length, uint32_t maxPlaybacks, uint32_t flags) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return 0;
  WaveData wave;
  if (!ParseWave(static_cast<const uint8_t*>(bytes), length, &wave)) return Fail(BASS_ERROR_FILEFORM);
  bool positional = flags & BASS_SAMPLE_3D;
  // OpenAL positions only mono buffers; a stereo one would play without any placement.
  if (positional && wave.channels != 1) return Fail(BASS_ERROR_NO3D);
  Sample sample;
  sample.data = device_->LoadSample(wave, positional);
  if (sample.data == nullptr) return Fail(BASS_ERROR_MEM);
  sample.flags = flags;
  // At least 1, so a sample that has reached its limit has a playback for TakeOver to pick.
  sample.maxPlaybacks = maxPlaybacks ? maxPlaybacks : 1;
  sample.loop = flags & BASS_SAMPLE_LOOP;
  Handle handle = NewHandle();
  samples_[handle] = std::move(sample);
  Succeed();
  return handle;
}

// Every playback of the sample is busy: the override mode says which one gives way. By
// distance, the one furthest from the listener (which stays at the origin); otherwise the
// oldest.
Handle AudioEngine::TakeOver(Sample& sample) {
  // The list is in order of creation and not empty here, as SampleGetChannel calls this only at a
  // limit of 1 or more.
  Handle chosen = sample.channels.front();
  // The distance mode is the volume and position bits set together, so the whole masked value is
  // compared; testing for a shared bit would also match the other two modes.
  if ((sample.flags & kOverrideFlags) == BASS_SAMPLE_OVER_DIST) {
    for (Handle handle : sample.channels) {
      // With equal distances the earlier playback stays chosen.
      if (SquaredDistance(channels_[handle].position) > SquaredDistance(channels_[chosen].position)) chosen = handle;
    }
  }
  channels_[chosen].voice->Stop();
  return chosen;
}

// Tries an idle playback, then a new one, then a takeover; onlyNew allows just the second. With a
// limit of 2 and both playing, the call fails with BASS_ERROR_NOCHAN unless the sample has an
// override mode.
Handle AudioEngine::SampleGetChannel(Handle sampleHandle, bool onlyNew) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return 0;
  auto found = samples_.find(sampleHandle);
  if (found == samples_.end()) return Fail(BASS_ERROR_HANDLE);
  Sample& sample = found->second;
  if (!onlyNew) {
    for (Handle handle : sample.channels) {
      // A playback that was handed out but not yet started also counts as idle, so two calls
      // without a ChannelPlay between them return the same handle. It keeps its looping, 3-D
      // settings and position from before.
      if (!channels_[handle].voice->IsPlaying()) {
        Succeed();
        return handle;
      }
    }
  }
  if (sample.channels.size() >= sample.maxPlaybacks) {
    if (onlyNew || (sample.flags & kOverrideFlags) == 0) return Fail(BASS_ERROR_NOCHAN);
    Succeed();
    return TakeOver(sample);
  }
  Channel channel;
  channel.sample = sampleHandle;
  channel.voice = device_->CreateVoice(*sample.data);
  if (channel.voice == nullptr) return Fail(BASS_ERROR_NOCHAN);
  channel.voice->SetLooping(sample.loop);
  Handle handle = NewHandle();
  channels_[handle] = std::move(channel);
  // Appending keeps the oldest playback at the front, where TakeOver looks for it.
  sample.channels.push_back(handle);
  Succeed();
  return handle;
}

bool AudioEngine::SampleStop(Handle sampleHandle) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  auto found = samples_.find(sampleHandle);
  if (found == samples_.end()) return Fail(BASS_ERROR_HANDLE);
  for (Handle handle : found->second.channels) channels_[handle].voice->Stop();
  return Succeed();
}

bool AudioEngine::SampleFree(Handle sampleHandle) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  auto found = samples_.find(sampleHandle);
  if (found == samples_.end()) return Fail(BASS_ERROR_HANDLE);
  // The voices must go before the sample's data, whose buffer they still use. Their handles become
  // invalid with the sample's.
  for (Handle handle : found->second.channels) channels_.erase(handle);
  samples_.erase(found);
  return Succeed();
}

Handle AudioEngine::StreamCreate(const void* bytes, uint32_t length, uint32_t flags) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return 0;
  Stream stream;
  stream.decoder = openDecoder_(static_cast<const uint8_t*>(bytes), length);
  if (stream.decoder == nullptr) return Fail(BASS_ERROR_FILEFORM);
  stream.output = device_->CreateStream(stream.decoder->Channels(), stream.decoder->SampleRate());
  if (stream.output == nullptr) return Fail(BASS_ERROR_MEM);
  stream.loop = flags & BASS_SAMPLE_LOOP;
  Handle handle = NewHandle();
  streams_[handle] = std::move(stream);
  Succeed();
  return handle;
}

bool AudioEngine::StreamFree(Handle streamHandle) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  // Erasing destroys the output and the decoder; the lock keeps the feeder from being inside them.
  if (streams_.erase(streamHandle) == 0) return Fail(BASS_ERROR_HANDLE);
  return Succeed();
}

// The stream's decoder as the output reads it: looping as the stream is set to, and silent
// once a stream that does not loop has run out.
PcmSource AudioEngine::SourceOf(Stream& stream) {
  // Holds a reference to the stream, so it may be used only while mutex_ is held and the stream is
  // in the map; it is made afresh for each Start or Feed.
  return [&stream](int16_t* out, size_t maxFrames) -> size_t {
    // The output keeps asking while its queued parts play out. Once drained, a stream stays silent
    // even if looping is switched on, until ChannelPlay rewinds it.
    if (stream.drained) return 0;
    size_t frames = stream.decoder->Read(out, maxFrames, stream.loop);
    stream.drained = frames == 0;
    return frames;
  };
}

bool AudioEngine::ChannelPlay(Handle handle, bool restart) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  if (auto found = streams_.find(handle); found != streams_.end()) {
    Stream& stream = found->second;
    if (restart || !stream.playing) {
      // Rewinding and clearing drained come before Start, which reads the first parts at once.
      stream.decoder->Rewind();
      stream.drained = false;
      stream.output->Start(SourceOf(stream));
      stream.playing = true;
    }
    return Succeed();
  }
  if (auto channel = channels_.find(handle); channel != channels_.end()) {
    channel->second.voice->Play(restart);
    return Succeed();
  }
  return Fail(BASS_ERROR_HANDLE);
}

// A stream counts as playing until its queued audio has run out and the feeder has noticed, not
// merely until the decoder ends. An unknown handle reads as stopped and sets no error.
uint32_t AudioEngine::ChannelIsActive(Handle handle) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return BASS_ACTIVE_STOPPED;
  if (auto stream = streams_.find(handle); stream != streams_.end()) {
    return stream->second.playing ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED;
  }
  if (auto channel = channels_.find(handle); channel != channels_.end()) {
    return channel->second.voice->IsPlaying() ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED;
  }
  return BASS_ACTIVE_STOPPED;
}

bool AudioEngine::ChannelSetFlags(Handle handle, uint32_t flags) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  // Only the loop bit matters here; flags without it switch looping off.
  bool loop = flags & BASS_SAMPLE_LOOP;
  if (auto stream = streams_.find(handle); stream != streams_.end()) {
    stream->second.loop = loop;
    return Succeed();
  }
  // A sample handle sets the default of the sample and of every playback it already has.
  if (auto sample = samples_.find(handle); sample != samples_.end()) {
    sample->second.loop = loop;
    for (Handle channel : sample->second.channels) channels_[channel].voice->SetLooping(loop);
    return Succeed();
  }
  if (auto channel = channels_.find(handle); channel != channels_.end()) {
    channel->second.voice->SetLooping(loop);
    return Succeed();
  }
  return Fail(BASS_ERROR_HANDLE);
}

bool AudioEngine::ChannelSet3DAttributes(Handle handle, int mode, float minDistance, float maxDistance,
                                         int insideAngle, int outsideAngle, int outsideVolume) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  auto found = channels_.find(handle);
  // Indexing samples_ adds no entry, because SampleFree removes a sample's playbacks along with
  // it.
  if (found == channels_.end() || !(samples_[found->second.sample].flags & BASS_SAMPLE_3D)) {
    return Fail(BASS_ERROR_HANDLE);
  }
  // Checked before anything is stored, so a rejected call changes no setting.
  if (mode > BASS_3DMODE_OFF) return Fail(BASS_ERROR_ILLPARAM);
  // Negative values (and -1 angles) leave the current setting, as the library documents; a
  // maximum distance of 0 means none.
  Spatial& spatial = found->second.spatial;
  if (mode >= 0) spatial.mode = Spatial::Mode(mode);
  // Unlike the maximum, a minimum of 0 also leaves the current setting.
  if (minDistance > 0) spatial.minDistance = minDistance;
  if (maxDistance >= 0) spatial.maxDistance = maxDistance;
  if (insideAngle >= 0) spatial.insideAngle = float(insideAngle > 360 ? 360 : insideAngle);
  if (outsideAngle >= 0) spatial.outsideAngle = float(outsideAngle > 360 ? 360 : outsideAngle);
  // Percent becomes gain: 50 gives 0.5, 150 is capped to 1.0, and -1 keeps the old value.
  if (outsideVolume >= 0) spatial.outsideGain = (outsideVolume > 100 ? 100 : outsideVolume) / 100.0f;
  found->second.voice->SetSpatial(spatial);
  return Succeed();
}

bool AudioEngine::ChannelSet3DPosition(Handle handle, const float* position, const float* velocity) {
  std::lock_guard lock(mutex_);
  if (!Ready()) return false;
  auto found = channels_.find(handle);
  if (found == channels_.end()) return Fail(BASS_ERROR_HANDLE);
  Channel& channel = found->second;
  // A null pointer keeps the last stored vector, and both are sent on each call. The stored
  // position is also what TakeOver measures.
  if (position != nullptr) std::copy(position, position + 3, channel.position);
  if (velocity != nullptr) std::copy(velocity, velocity + 3, channel.velocity);
  channel.voice->SetPosition(channel.position, channel.velocity);
  return Succeed();
}

void AudioEngine::FeedLoop() {
  for (;;) {
    {
      // The lock covers one pass and is released before the sleep, so other calls can get in
      // between.
      std::lock_guard lock(mutex_);
      if (!running_) return;
      for (auto& [handle, stream] : streams_) {
        // Feed returns false once a stream has played to its end; clearing playing lets
        // ChannelIsActive report it and ChannelPlay start it again.
        if (stream.playing && !stream.output->Feed(SourceOf(stream))) stream.playing = false;
      }
    }
    // A stream output holds about 0.7 s: waking every 20 ms keeps it full.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace audio
