// Deterministic random numbers and lattice noise for the media generator: the same seed gives
// the same bytes on every machine (no std distributions, whose output is library-defined).
#pragma once
#include <cstdint>

struct Rng {
  uint64_t state;
  explicit Rng(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t Next();
  float Unit();                          // [0, 1)
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

// Value noise in [-1, 1] on an integer lattice; period wraps the lattice so that a texture made
// from it tiles (period <= 0: no wrap).
float Noise2(float x, float y, int period, uint32_t seed);
float Noise2(float x, float y, int periodX, int periodY, uint32_t seed);
float Noise3(float x, float y, float z, uint32_t seed);
// Sum of octaves, each at twice the frequency (and period) and `gain` times the amplitude.
float Fbm2(float x, float y, int period, int octaves, float gain, uint32_t seed);
float Fbm2(float x, float y, int periodX, int periodY, int octaves, float gain, uint32_t seed);
float Fbm3(float x, float y, float z, int octaves, float gain, uint32_t seed);
