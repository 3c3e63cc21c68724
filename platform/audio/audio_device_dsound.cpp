// The output device over DirectSound 8. Samples play from secondary buffers of their own,
// positioned ones through DirectSound3D; its coordinates are left-handed like the program's,
// so positions pass unchanged, and its distance model is the one the library promises (full
// volume inside the minimum distance, then minimum / (minimum + rolloff × (d − minimum)),
// constant beyond the maximum). 3-D changes are deferred until the caller applies them, as
// DirectSound3D intends. Streams play from a looping ring buffer the feeding thread refills
// behind the play cursor. The volume is the program's own: it scales every buffer this device
// made and leaves the system's mixer alone.
#include <windows.h>
#include <mmreg.h>
#include <dsound.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "audio_device.h"

namespace audio {
namespace {

template <typename Interface>
void Release(Interface*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

// DirectSound volumes are attenuations in hundredths of a decibel; the library's are amplitude
// factors.
LONG Attenuation(float gain) {
  if (gain <= 0.0f) return DSBVOLUME_MIN;
  return std::clamp(LONG(std::lround(2000.0 * std::log10(double(gain)))), LONG(DSBVOLUME_MIN), LONG(DSBVOLUME_MAX));
}

WAVEFORMATEX PcmFormat(int channels, int bitsPerSample, int sampleRate) {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = WORD(channels);
  format.nSamplesPerSec = DWORD(sampleRate);
  format.wBitsPerSample = WORD(bitsPerSample);
  format.nBlockAlign = WORD(channels * bitsPerSample / 8);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  return format;
}

DWORD Mode3D(Spatial::Mode mode) {
  switch (mode) {
    case Spatial::kRelative: return DS3DMODE_HEADRELATIVE;
    case Spatial::kOff: return DS3DMODE_DISABLE;
    case Spatial::kNormal: break;
  }
  return DS3DMODE_NORMAL;
}

// Global focus keeps the sound playing while another window has the focus (the saver's
// windows may never get it).
constexpr DWORD kSecondaryFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;

class DirectSoundDevice;

// A secondary buffer of this device: it follows the device's volume.
class Playback {
 public:
  Playback(DirectSoundDevice& device, IDirectSoundBuffer* buffer);
  Playback(const Playback&) = delete;
  Playback& operator=(const Playback&) = delete;
  virtual ~Playback();
  void ApplyGain(float gain) { buffer_->SetVolume(Attenuation(gain)); }

 protected:
  bool BufferPlaying() {
    DWORD status = 0;
    return SUCCEEDED(buffer_->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
  }

  DirectSoundDevice& device_;
  IDirectSoundBuffer* buffer_;
};

struct DirectSoundSample final : SampleData {
  WAVEFORMATEX format = {};
  std::vector<uint8_t> pcm;
  bool positional = false;
};

class DirectSoundDevice final : public AudioDevice {
 public:
  DirectSoundDevice(IDirectSound8* sound, IDirectSoundBuffer* primary, IDirectSound3DListener* listener)
      : sound_(sound), primary_(primary), listener_(listener) {}
  ~DirectSoundDevice() override {
    Release(listener_);
    Release(primary_);
    Release(sound_);
  }

  void SetMasterGain(float gain) override {
    gain_ = gain;
    for (Playback* playback : playbacks_) playback->ApplyGain(gain);
  }

  void Set3DFactors(float distance, float rolloff, float doppler) override {
    if (distance > 0) listener_->SetDistanceFactor(distance, DS3D_DEFERRED);
    if (rolloff >= 0) listener_->SetRolloffFactor(std::min(rolloff, DS3D_MAXROLLOFFFACTOR), DS3D_DEFERRED);
    if (doppler >= 0) listener_->SetDopplerFactor(std::min(doppler, DS3D_MAXDOPPLERFACTOR), DS3D_DEFERRED);
  }

  void Commit3D() override { listener_->CommitDeferredSettings(); }

  std::unique_ptr<SampleData> LoadSample(const WaveData& wave, bool positional) override {
    auto sample = std::make_unique<DirectSoundSample>();
    sample->format = PcmFormat(wave.channels, wave.bitsPerSample, wave.sampleRate);
    // DirectSound refuses buffers below its minimum size: a shorter sample is padded with silence.
    size_t bytes = std::max<size_t>(wave.sampleBytes, DSBSIZE_MIN);
    sample->pcm.assign(bytes, wave.bitsPerSample == 8 ? 0x80 : 0);
    std::copy(wave.samples, wave.samples + wave.sampleBytes, sample->pcm.begin());
    sample->positional = positional;
    return sample;
  }

  std::unique_ptr<Voice> CreateVoice(SampleData& data) override;
  std::unique_ptr<StreamOutput> CreateStream(int channels, int sampleRate) override;

  IDirectSoundBuffer* CreateBuffer(const WAVEFORMATEX& format, DWORD bytes, DWORD flags) {
    DSBUFFERDESC description = {};
    description.dwSize = sizeof(description);
    description.dwFlags = flags;
    description.dwBufferBytes = bytes;
    WAVEFORMATEX copy = format;
    description.lpwfxFormat = &copy;
    // guid3DAlgorithm stays zero: DS3DALG_DEFAULT.
    IDirectSoundBuffer* buffer = nullptr;
    if (FAILED(sound_->CreateSoundBuffer(&description, &buffer, nullptr))) return nullptr;
    return buffer;
  }

  void Add(Playback* playback) {
    playbacks_.insert(playback);
    playback->ApplyGain(gain_);
  }
  void Remove(Playback* playback) { playbacks_.erase(playback); }

 private:
  IDirectSound8* sound_;
  IDirectSoundBuffer* primary_;  // held so that its format and listener stay
  IDirectSound3DListener* listener_;
  float gain_ = 1.0f;
  std::set<Playback*> playbacks_;
};

Playback::Playback(DirectSoundDevice& device, IDirectSoundBuffer* buffer) : device_(device), buffer_(buffer) {
  device_.Add(this);
}

Playback::~Playback() {
  device_.Remove(this);
  buffer_->Stop();
  Release(buffer_);
}

// Fills a region of a buffer through `fill` (called once per contiguous part); a lost buffer
// is restored and left for the next call.
template <typename Fill>
bool WriteRegion(IDirectSoundBuffer* buffer, DWORD offset, DWORD bytes, Fill fill) {
  void* first = nullptr;
  void* second = nullptr;
  DWORD firstBytes = 0, secondBytes = 0;
  HRESULT result = buffer->Lock(offset, bytes, &first, &firstBytes, &second, &secondBytes, 0);
  if (result == DSERR_BUFFERLOST) {
    buffer->Restore();
    return false;
  }
  if (FAILED(result)) return false;
  fill(static_cast<uint8_t*>(first), firstBytes);
  if (second != nullptr) fill(static_cast<uint8_t*>(second), secondBytes);
  buffer->Unlock(first, firstBytes, second, secondBytes);
  return true;
}

class DirectSoundVoice final : public Voice, Playback {
 public:
  DirectSoundVoice(DirectSoundDevice& device, IDirectSoundBuffer* buffer, IDirectSound3DBuffer* buffer3D)
      : Playback(device, buffer), buffer3D_(buffer3D) {}
  ~DirectSoundVoice() override { Release(buffer3D_); }

  // A voice that is not playing starts from the beginning, as an OpenAL source does.
  void Play(bool restart) override {
    if (!restart && BufferPlaying()) return;
    buffer_->Stop();
    buffer_->SetCurrentPosition(0);
    buffer_->Play(0, 0, loop_ ? DSBPLAY_LOOPING : 0);
  }
  void Stop() override { buffer_->Stop(); }
  bool IsPlaying() override { return BufferPlaying(); }

  // Playing again with other flags changes only the looping of a buffer that plays.
  void SetLooping(bool loop) override {
    loop_ = loop;
    if (BufferPlaying()) buffer_->Play(0, 0, loop ? DSBPLAY_LOOPING : 0);
  }

  void SetSpatial(const Spatial& spatial) override {
    if (buffer3D_ == nullptr) return;
    buffer3D_->SetMode(Mode3D(spatial.mode), DS3D_DEFERRED);
    buffer3D_->SetMinDistance(spatial.minDistance, DS3D_DEFERRED);
    buffer3D_->SetMaxDistance(spatial.maxDistance > 0 ? spatial.maxDistance : DS3D_DEFAULTMAXDISTANCE, DS3D_DEFERRED);
    buffer3D_->SetConeAngles(DWORD(spatial.insideAngle), DWORD(spatial.outsideAngle), DS3D_DEFERRED);
    buffer3D_->SetConeOutsideVolume(Attenuation(spatial.outsideGain), DS3D_DEFERRED);
  }

  void SetPosition(const float position[3], const float velocity[3]) override {
    if (buffer3D_ == nullptr) return;
    buffer3D_->SetPosition(position[0], position[1], position[2], DS3D_DEFERRED);
    buffer3D_->SetVelocity(velocity[0], velocity[1], velocity[2], DS3D_DEFERRED);
  }

 private:
  IDirectSound3DBuffer* buffer3D_;
  bool loop_ = false;
};

std::unique_ptr<Voice> DirectSoundDevice::CreateVoice(SampleData& data) {
  auto& sample = static_cast<DirectSoundSample&>(data);
  DWORD flags = kSecondaryFlags | (sample.positional ? DSBCAPS_CTRL3D : 0);
  IDirectSoundBuffer* buffer = CreateBuffer(sample.format, DWORD(sample.pcm.size()), flags);
  if (buffer == nullptr) return nullptr;
  size_t written = 0;
  bool filled = WriteRegion(buffer, 0, DWORD(sample.pcm.size()), [&](uint8_t* out, DWORD bytes) {
    memcpy(out, sample.pcm.data() + written, bytes);
    written += bytes;
  });
  IDirectSound3DBuffer* buffer3D = nullptr;
  if (!filled || (sample.positional && FAILED(buffer->QueryInterface(IID_IDirectSound3DBuffer,
                                                                     reinterpret_cast<void**>(&buffer3D))))) {
    Release(buffer);
    return nullptr;
  }
  return std::make_unique<DirectSoundVoice>(*this, buffer, buffer3D);
}

// The ring holds kStreamParts × kStreamPartFrames frames and loops; everything behind the play
// cursor that has been heard is written again. Counting frames written and played tells when
// a stream that ran dry has been heard to its end.
class DirectSoundStream final : public StreamOutput, Playback {
 public:
  DirectSoundStream(DirectSoundDevice& device, IDirectSoundBuffer* buffer, int channels)
      : Playback(device, buffer), frameBytes_(DWORD(channels) * sizeof(int16_t)) {}

  void Start(const PcmSource& source) override {
    Stop();
    buffer_->SetCurrentPosition(0);
    written_ = played_ = 0;
    lastCursor_ = 0;
    ended_ = false;
    Write(source, kRingFrames);
    buffer_->Play(0, 0, DSBPLAY_LOOPING);
  }

  void Stop() override { buffer_->Stop(); }

  bool Feed(const PcmSource& source) override {
    DWORD playCursor = 0, writeCursor = 0;
    if (FAILED(buffer_->GetCurrentPosition(&playCursor, &writeCursor))) return true;
    DWORD cursor = playCursor / frameBytes_;
    played_ += (cursor + kRingFrames - lastCursor_) % kRingFrames;
    lastCursor_ = cursor;
    // Fallen behind by more than the ring (a long stall): what is queued is what was lost.
    played_ = std::min(played_, written_);
    if (ended_ && played_ >= end_) {
      buffer_->Stop();
      return false;
    }
    Write(source, DWORD(kRingFrames - (written_ - played_)));
    return true;
  }

 private:
  static constexpr DWORD kRingFrames = kStreamParts * kStreamPartFrames;

  // Writes `frames` from the source at the ring's write position, silence after its end.
  void Write(const PcmSource& source, DWORD frames) {
    if (frames == 0) return;
    DWORD offset = DWORD(written_ % kRingFrames) * frameBytes_;
    WriteRegion(buffer_, offset, frames * frameBytes_, [&](uint8_t* out, DWORD bytes) {
      DWORD wanted = bytes / frameBytes_, got = 0;
      while (!ended_ && got < wanted) {
        size_t decoded = source(reinterpret_cast<int16_t*>(out + got * frameBytes_), wanted - got);
        if (decoded == 0) {
          ended_ = true;
          end_ = written_ + got;
        }
        got += DWORD(decoded);
      }
      memset(out + got * frameBytes_, 0, (wanted - got) * frameBytes_);
      written_ += wanted;
    });
  }

  const DWORD frameBytes_;
  uint64_t written_ = 0;  // frames written into the ring since Start, silence included
  uint64_t played_ = 0;   // frames the play cursor has passed since Start
  uint64_t end_ = 0;      // where the source's audio ends, once it has
  DWORD lastCursor_ = 0;
  bool ended_ = false;
};

std::unique_ptr<StreamOutput> DirectSoundDevice::CreateStream(int channels, int sampleRate) {
  WAVEFORMATEX format = PcmFormat(channels, 16, sampleRate);
  DWORD bytes = DWORD(kStreamParts * kStreamPartFrames) * format.nBlockAlign;
  IDirectSoundBuffer* buffer = CreateBuffer(format, bytes, kSecondaryFlags);
  if (buffer == nullptr) return nullptr;
  return std::make_unique<DirectSoundStream>(*this, buffer, channels);
}

}  // namespace

std::unique_ptr<AudioDevice> OpenDirectSoundDevice(uint32_t frequency, void* window) {
  IDirectSound8* sound = nullptr;
  if (FAILED(DirectSoundCreate8(nullptr, &sound, nullptr))) return nullptr;
  // The priority level lets the primary buffer take the library's output format.
  HWND owner = window != nullptr ? static_cast<HWND>(window) : GetDesktopWindow();
  IDirectSoundBuffer* primary = nullptr;
  IDirectSound3DListener* listener = nullptr;
  DSBUFFERDESC description = {};
  description.dwSize = sizeof(description);
  description.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
  if (FAILED(sound->SetCooperativeLevel(owner, DSSCL_PRIORITY)) ||
      FAILED(sound->CreateSoundBuffer(&description, &primary, nullptr)) ||
      FAILED(primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)))) {
    Release(primary);
    Release(sound);
    return nullptr;
  }
  WAVEFORMATEX format = PcmFormat(2, 16, int(frequency));
  primary->SetFormat(&format);  // a mixer that keeps its own format is fine too
  return std::make_unique<DirectSoundDevice>(sound, primary, listener);
}

}  // namespace audio
