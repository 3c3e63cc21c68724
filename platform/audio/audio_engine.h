// The audio library's state over an output device: samples with their playback channels, Ogg
// Vorbis streams and the thread that keeps the streams fed. The exported entry points are thin
// wrappers over this class; every operation takes its lock, because the feeding thread shares
// the streams. Nothing here touches a device directly (see audio_device.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio_device.h"
#include "stream_decoder.h"

namespace audio {

using Handle = uint32_t;

struct Sample {
  std::unique_ptr<SampleData> data;
  uint32_t flags = 0;
  uint32_t maxPlaybacks = 1;
  bool loop = false;
  std::vector<Handle> channels;  // in the order they were made
};

struct Channel {
  Handle sample = 0;
  std::unique_ptr<Voice> voice;
  Spatial spatial;
  float position[3] = {};  // as last given: the takeover compares distances from the listener
  float velocity[3] = {};
};

struct Stream {
  std::unique_ptr<StreamDecoder> decoder;
  std::unique_ptr<StreamOutput> output;
  bool loop = false;
  bool playing = false;  // what the caller asked for, until the stream has played to its end
  bool drained = false;  // the decoder has nothing more (not looping)
};

class AudioEngine {
 public:
  // The engine of the library being built: its device backend and stream decoder.
  static AudioEngine& Instance();
  AudioEngine(DeviceOpener openDevice, DecoderOpener openDecoder);
  // A program may end without freeing the library; the feeding thread must not outlive it.
  ~AudioEngine();

  bool Init(int device, uint32_t frequency, uint32_t flags, void* window);
  bool Free();
  bool Start();
  bool Stop();
  uint32_t GetVolume();
  bool SetVolume(uint32_t volume);
  bool Set3DFactors(float distance, float rolloff, float doppler);
  void Apply3D();

  Handle SampleLoad(const void* bytes, uint32_t length, uint32_t maxPlaybacks, uint32_t flags);
  Handle SampleGetChannel(Handle sample, bool onlyNew);
  bool SampleStop(Handle sample);
  bool SampleFree(Handle sample);

  Handle StreamCreate(const void* bytes, uint32_t length, uint32_t flags);
  bool StreamFree(Handle stream);

  bool ChannelPlay(Handle handle, bool restart);
  uint32_t ChannelIsActive(Handle handle);
  bool ChannelSetFlags(Handle handle, uint32_t flags);
  bool ChannelSet3DAttributes(Handle channel, int mode, float minDistance, float maxDistance, int insideAngle,
                              int outsideAngle, int outsideVolume);
  bool ChannelSet3DPosition(Handle channel, const float* position, const float* velocity);

  int ErrorCode();

 private:
  bool Fail(int code);
  bool Succeed();
  bool Ready();  // fails with "not initialised" when there is no device
  Handle NewHandle() { return nextHandle_++; }
  Handle TakeOver(Sample& sample);
  PcmSource SourceOf(Stream& stream);
  void FeedLoop();
  void ReleaseEverything();

  const DeviceOpener openDevice_;
  const DecoderOpener openDecoder_;
  std::mutex mutex_;
  std::unique_ptr<AudioDevice> device_;
  std::thread feeder_;
  bool running_ = false;
  int error_ = 0;
  uint32_t volume_ = 100;
  Handle nextHandle_ = 1;
  std::map<Handle, Sample> samples_;
  std::map<Handle, Channel> channels_;
  std::map<Handle, Stream> streams_;
};

}  // namespace audio
