// The audio library's state: the OpenAL device and context, samples with their playback
// channels, Ogg Vorbis streams and the thread that keeps the streams fed. The exported entry
// points are thin wrappers over this class; every operation takes its lock, because the
// feeding thread shares the streams.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "vorbis_stream.h"

namespace audio {

using Handle = uint32_t;

struct Sample {
  ALuint buffer = 0;
  uint32_t flags = 0;
  uint32_t maxPlaybacks = 1;
  bool loop = false;
  std::vector<Handle> channels;
};

struct Channel {
  Handle sample = 0;
  ALuint source = 0;
};

constexpr int kStreamBuffers = 4;
constexpr size_t kStreamBufferFrames = 8192;

struct Stream {
  std::unique_ptr<VorbisStream> decoder;
  ALuint source = 0;
  ALuint buffers[kStreamBuffers] = {};
  ALenum format = 0;
  bool loop = false;
  bool playing = false;  // what the caller asked for; the feeder restarts a starved source
  bool drained = false;  // the decoder has nothing more (not looping)
};

class AudioEngine {
 public:
  static AudioEngine& Instance();
  // A program may end without freeing the library; the feeding thread must not outlive it.
  ~AudioEngine();

  bool Init(int device, uint32_t frequency, uint32_t flags);
  bool Free();
  bool Start();
  bool Stop();
  uint32_t GetVolume();
  bool SetVolume(uint32_t volume);
  bool Set3DFactors(float distance, float rolloff, float doppler);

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
  bool Ready(); // fails with "not initialised" when there is no context
  Handle NewHandle() { return nextHandle_++; }
  void StopStream(Stream& stream);
  bool FillAndQueue(Stream& stream, ALuint buffer);
  void PrimeStream(Stream& stream);
  void FeedStreams();
  void FeedLoop();
  void ReleaseEverything();

  std::mutex mutex_;
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  std::thread feeder_;
  bool running_ = false;
  int error_ = 0;
  uint32_t volume_ = 100;
  float rolloff_ = 1.0f;
  Handle nextHandle_ = 1;
  std::map<Handle, Sample> samples_;
  std::map<Handle, Channel> channels_;
  std::map<Handle, Stream> streams_;
  std::vector<int16_t> decodeBuffer_;
};

}  // namespace audio
