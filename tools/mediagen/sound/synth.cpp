// Synthesis kit: noise, filters, reverb, level and conversion.
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

// Supplies the signal processing for the loops: a seeded generator, two kinds of filter, a reverb
// built from delay lines, peak scaling and conversion to 16-bit samples. The filters and delay
// lines carry state from one sample to the next, so samples must be fed in time order. The reverb
// goes through ProcessLoop, whose first pass fills that state and whose second pass is kept.
uint64_t Random::Next() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return state_ * 0x2545F4914F6CDD1Dull;
}

void StateVariableFilter::Set(double cutoffHz, double resonance, double sampleRate) {
  // The cutoff is capped at a sixth of the sample rate, where f_ = 2 * sin(pi / 6) = 1, to keep
  // the filter stable.
  f_ = 2.0 * std::sin(kPi * std::min(cutoffHz, sampleRate / 6.0) / sampleRate);
  q_ = 1.0 / std::max(resonance, 0.5);
}

double StateVariableFilter::Low(double input) {
  // The order matters: low uses the band of the previous sample, high uses the new low, and band
  // uses the new high.
  low_ += f_ * band_;
  high_ = input - low_ - q_ * band_;
  band_ += f_ * high_;
  return low_;
}

void OnePole::Set(double cutoffHz, double sampleRate) { a_ = 1.0 - std::exp(-2.0 * kPi * cutoffHz / sampleRate); }

namespace {

class Comb {
 public:
  explicit Comb(size_t length) : line_(length, 0.0) {}
  double Run(double input, double feedback, double damping) {
    double out = line_[pos_];
    // The fed-back signal is low-passed, so high frequencies die away faster than low ones.
    filtered_ = out * (1.0 - damping) + filtered_ * damping;
    line_[pos_] = input + filtered_ * feedback;
    pos_ = (pos_ + 1) % line_.size();
    return out;
  }

 private:
  std::vector<double> line_;
  size_t pos_ = 0;
  double filtered_ = 0;
};

class AllPass {
 public:
  explicit AllPass(size_t length) : line_(length, 0.0) {}
  double Run(double input) {
    double delayed = line_[pos_];
    double out = delayed - input;
    line_[pos_] = input + delayed * 0.5;
    pos_ = (pos_ + 1) % line_.size();
    return out;
  }

 private:
  std::vector<double> line_;
  size_t pos_ = 0;
};

struct ReverbChannel {
  // Delay lengths are given for 44100 Hz. At 22050 Hz the scale is 0.5, so 1116 becomes 558
  // samples and the echo time stays the same.
  ReverbChannel(double scale, size_t spread)
      : combs{Comb(size_t(1116 * scale) + spread), Comb(size_t(1188 * scale) + spread),
              Comb(size_t(1277 * scale) + spread), Comb(size_t(1356 * scale) + spread)},
        allPasses{AllPass(size_t(556 * scale) + spread), AllPass(size_t(341 * scale) + spread)} {}
  double Run(double input, double feedback) {
    double sum = 0;
    for (Comb& comb : combs) sum += comb.Run(input * 0.25, feedback, 0.35);
    for (AllPass& pass : allPasses) sum = pass.Run(sum);
    return sum;
  }
  Comb combs[4];
  AllPass allPasses[2];
};

}  // namespace

void AddReverb(LoopBuffer& buffer, double sampleRate, double wet, double roomSize) {
  double scale = sampleRate / 44100.0;
  std::vector<ReverbChannel> channels;
  for (int c = 0; c < buffer.channels; ++c) channels.emplace_back(scale, size_t(c * 23 * scale));
  // Feedback runs from 0.7 to 0.98, always below 1, so the tail decays.
  double feedback = 0.7 + 0.28 * std::clamp(roomSize, 0.0, 1.0);
  ProcessLoop(buffer, [&](int c, double input) { return input + wet * channels[c].Run(input, feedback); });
}

void NormalisePeak(LoopBuffer& buffer, double peak) {
  float highest = 0;
  for (float v : buffer.data) highest = std::max(highest, std::fabs(v));
  // A silent loop stays as it is, which avoids dividing by zero.
  if (highest <= 0) return;
  float gain = float(peak / highest);
  for (float& v : buffer.data) v *= gain;
}

std::vector<int16_t> ToPcm16(const LoopBuffer& buffer, uint64_t ditherSeed) {
  Random dither(ditherSeed);
  std::vector<int16_t> pcm(buffer.data.size());
  for (size_t i = 0; i < pcm.size(); ++i) {
    // The difference of two uniform values has a triangular spread within one 16-bit step either
    // way.
    double v = buffer.data[i] * 32767.0 + (dither.Unit() - dither.Unit());
    pcm[i] = int16_t(std::lround(std::clamp(v, -32767.0, 32767.0)));
  }
  return pcm;
}

}  // namespace soundgen
