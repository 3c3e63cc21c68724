// The valley's sounds: wind with distant water, birds, the waterfall and the river. Noise is
// drawn once for the whole loop and every filter runs over it twice, so each loop is seamless;
// slow modulations complete whole cycles within the loop for the same reason.
#include <algorithm>
#include <cmath>

#include "sounds.h"

namespace soundgen {
namespace {

// A modulation that completes `cycles` whole periods over the loop.
double LoopSine(size_t frame, size_t frames, double cycles, double phase) {
  return std::sin(2 * kPi * cycles * double(frame) / double(frames) + phase);
}

void FillNoise(LoopBuffer& buffer, uint64_t seed, double level) {
  Random random(seed);
  for (float& v : buffer.data) v = float(level * random.Signed());
}

}  // namespace

LoopBuffer RenderAmbience() {
  const size_t frames = size_t(32 * kMusicRate);
  LoopBuffer noise(frames, 2), out(frames, 2);
  FillNoise(noise, 486, 1.0);
  StateVariableFilter wind[2], water[2];
  OnePole rumble[2], soften[2];
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < frames; ++i) {
      for (int c = 0; c < 2; ++c) {
        double gust = 0.55 + 0.25 * LoopSine(i, frames, 3, c * 1.3) + 0.15 * LoopSine(i, frames, 7, 2.1 + c) +
                      0.05 * LoopSine(i, frames, 17, 0.4 * c);
        wind[c].Set(250 + 650 * gust * gust, 2.2, kMusicRate);
        double w = wind[c].Low(noise.At(i, c)) * gust * gust;
        water[c].Set(520, 0.9, kMusicRate);
        double murmur = water[c].Low(noise.At(i + frames / 2, 1 - c)) * (0.8 + 0.2 * LoopSine(i, frames, 11, c));
        rumble[c].Set(90, kMusicRate);
        double low = rumble[c].Run(noise.At(i + frames / 3, c));
        // A last gentle low-pass takes the hiss off: far-away sound has lost its highs.
        soften[c].Set(1800, kMusicRate);
        double v = soften[c].Run(0.5 * w + 0.35 * murmur + 1.5 * low);
        if (pass == 1) out.data[i * 2 + c] = float(v);
      }
    }
  }
  NormalisePeak(out, 0.5);
  return out;
}

LoopBuffer RenderBirds() {
  const size_t frames = size_t(4.0 * kEffectRate);
  LoopBuffer out(frames, 1);
  Random random(483);
  // Calls: a few quick notes that sweep in pitch, each call from a different "bird".
  const double callStarts[] = {0.15, 1.35, 2.2, 3.3};
  for (double callStart : callStarts) {
    double base = random.Range(2600, 4200);
    int notes = 2 + int(random.Unit() * 5);
    double sweep = random.Range(-0.35, 0.5);
    double t0 = callStart;
    for (int n = 0; n < notes; ++n) {
      double length = random.Range(0.045, 0.12);
      double f0 = base * random.Range(0.9, 1.15);
      size_t start = size_t(t0 * kEffectRate);
      size_t count = size_t(length * kEffectRate);
      double phase = 0;
      for (size_t i = 0; i < count; ++i) {
        double x = double(i) / count;
        double f = f0 * (1.0 + sweep * x) * (1.0 + 0.03 * std::sin(2 * kPi * 38 * i / double(kEffectRate)));
        phase += 2 * kPi * f / kEffectRate;
        double env = std::sin(kPi * x);
        env *= env;
        out.Add(start + i, 0, 0.8 * env * (std::sin(phase) + 0.18 * std::sin(2 * phase)));
      }
      t0 += length + random.Range(0.03, 0.09);
    }
  }
  AddReverb(out, kEffectRate, 0.18, 0.3);
  NormalisePeak(out, 0.6);
  return out;
}

LoopBuffer RenderWaterfall() {
  const size_t frames = size_t(3.0 * kEffectRate);
  LoopBuffer noise(frames, 1), out(frames, 1);
  FillNoise(noise, 484, 1.0);
  StateVariableFilter body, hiss;
  OnePole rumble;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < frames; ++i) {
      double surge = 0.85 + 0.1 * LoopSine(i, frames, 2, 0.0) + 0.05 * LoopSine(i, frames, 5, 1.0);
      body.Set(700, 0.8, kEffectRate);
      hiss.Set(3200, 0.7, kEffectRate);
      rumble.Set(110, kEffectRate);
      double n = noise.At(i, 0);
      double v = 0.9 * body.Low(n) + 0.25 * hiss.Low(n) + 3.0 * rumble.Run(noise.At(i + frames / 2, 0));
      if (pass == 1) out.data[i] = float(v * surge);
    }
  }
  NormalisePeak(out, 0.7);
  return out;
}

LoopBuffer RenderRiver() {
  const size_t frames = size_t(3.5 * kEffectRate);
  LoopBuffer noise(frames, 1), out(frames, 1);
  FillNoise(noise, 482, 1.0);
  StateVariableFilter flow;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < frames; ++i) {
      flow.Set(900, 0.7, kEffectRate);
      double v = flow.Low(noise.At(i, 0));
      if (pass == 1) out.data[i] = float(0.35 * v);
    }
  }
  // Bubbles: short rising tones that die away quickly, scattered at random.
  Random random(4821);
  size_t count = size_t(3.5 * 28);
  for (size_t b = 0; b < count; ++b) {
    size_t start = size_t(random.Unit() * frames);
    double f0 = random.Range(280, 1100);
    double rise = random.Range(0.3, 0.8);
    double decay = random.Range(35, 90);
    double level = random.Range(0.05, 0.18);
    size_t length = size_t(0.08 * kEffectRate);
    double phase = 0;
    for (size_t i = 0; i < length; ++i) {
      double t = double(i) / kEffectRate;
      phase += 2 * kPi * f0 * (1.0 + rise * t / 0.08) / kEffectRate;
      double env = std::min(1.0, i / 20.0) * std::exp(-decay * t);
      out.Add(start + i, 0, level * env * std::sin(phase));
    }
  }
  NormalisePeak(out, 0.6);
  return out;
}

}  // namespace soundgen
