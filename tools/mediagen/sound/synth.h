// Small deterministic synthesis kit for the screensaver's sounds: a seeded noise source,
// filters, envelopes and a reverb. Every sound is rendered as a loop: whatever is written past
// the loop's end wraps to its start, and filters and reverb run over the loop twice so that
// their state at the end meets the start without a seam.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace soundgen {

constexpr double kPi = 3.14159265358979323846;

// xorshift64*: the same seed gives the same sounds on every machine.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  uint64_t Next();
  double Unit() { return double(Next() >> 11) / double(1ull << 53); }  // [0, 1)
  double Signed() { return Unit() * 2.0 - 1.0; }                        // [-1, 1)
  double Range(double low, double high) { return low + (high - low) * Unit(); }

 private:
  uint64_t state_;
};

// A mono or stereo loop of float samples that wraps writes around its end.
struct LoopBuffer {
  LoopBuffer(size_t frames, int channels) : frames(frames), channels(channels), data(frames * channels, 0.0f) {}
  void Add(size_t frame, int channel, double value) { data[(frame % frames) * channels + channel] += float(value); }
  float At(size_t frame, int channel) const { return data[(frame % frames) * channels + channel]; }

  size_t frames;
  int channels;
  std::vector<float> data;
};

// Two-pole state-variable filter (Chamberlin form); cutoff may change per sample.
class StateVariableFilter {
 public:
  void Set(double cutoffHz, double resonance, double sampleRate);
  double Low(double input);   // returns the low-pass output
  double Band() const { return band_; }
  double High() const { return high_; }

 private:
  double f_ = 0.1, q_ = 1.0, low_ = 0, band_ = 0, high_ = 0;
};

// One-pole low-pass, for smoothing and gentle tone shaping.
class OnePole {
 public:
  void Set(double cutoffHz, double sampleRate);
  double Run(double input) { return state_ += a_ * (input - state_); }

 private:
  double a_ = 1.0, state_ = 0;
};

// Runs a per-channel process over the loop twice, keeping the second pass, so the processed
// loop is seamless. process(channel, input) -> output, with its own state per channel.
template <typename Process>
void ProcessLoop(LoopBuffer& buffer, Process&& process) {
  std::vector<float> out(buffer.data.size());
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < buffer.frames; ++i) {
      for (int c = 0; c < buffer.channels; ++c) {
        out[i * buffer.channels + c] = float(process(c, double(buffer.data[i * buffer.channels + c])));
      }
    }
  }
  buffer.data.swap(out);
}

// A plate-like reverb: four parallel damped combs and two all-passes per channel, with
// slightly different delays left and right for width.
void AddReverb(LoopBuffer& buffer, double sampleRate, double wet, double roomSize);

// Scales the loop so that its peak sits at the given level (below 1.0: no clipping).
void NormalisePeak(LoopBuffer& buffer, double peak);

// Converts to 16-bit PCM with a little triangular dither from a seeded source.
std::vector<int16_t> ToPcm16(const LoopBuffer& buffer, uint64_t ditherSeed);

}  // namespace soundgen
