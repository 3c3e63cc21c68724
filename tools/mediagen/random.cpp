// SplitMix64 generator and hashed value noise with quintic smoothing.
#include "random.h"

#include <cmath>

// The state only steps by an odd constant, so it visits all 2^64 values before repeating. The
// mixing works on a copy and never feeds back into the state.
uint64_t Rng::Next() {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The top 24 bits fit a float exactly, so the quotient stays below 1. Keeping more bits could
// round up to 1 and break the half-open range.
float Rng::Unit() { return static_cast<float>(Next() >> 40) / 16777216.0f; }

namespace {

// All hashing is done in unsigned arithmetic, where overflow wraps by definition, so negative
// coordinates are fine and the result is the same everywhere.
float Lattice(int x, int y, int z, uint32_t seed) {
  uint32_t h = seed * 0x27D4EB2Du;
  h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
  h = (h << 13 | h >> 19) * 5u + 0xE6546B64u;
  h ^= static_cast<uint32_t>(y) * 0xC2B2AE35u;
  h = (h << 13 | h >> 19) * 5u + 0xE6546B64u;
  h ^= static_cast<uint32_t>(z) * 0x165667B1u;
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  // The low 24 bits run from 0 to 16777215, which maps exactly onto -1 to 1.
  return static_cast<float>(h & 0xFFFFFF) / 8388607.5f - 1.0f;
}

// First and second derivatives vanish at 0 and 1, so neighbouring cells join without visible
// creases.
float Smooth(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// The remainder keeps the sign of v in C++, so negatives are shifted up: with period 4, -1 becomes
// 3.
int Wrap(int v, int period) {
  if (period <= 0) return v;
  v %= period;
  return v < 0 ? v + period : v;
}

}  // namespace

float Noise2(float x, float y, int period, uint32_t seed) { return Noise2(x, y, period, period, seed); }

float Noise2(float x, float y, int periodX, int periodY, uint32_t seed) {
  // Floor, unlike a plain cast, rounds negatives down: -0.25 lies in cell -1 with fraction 0.75.
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const float tx = Smooth(x - fx), ty = Smooth(y - fy);
  // Each corner wraps separately, so with period 4 the cell at 3 blends towards lattice point 0
  // and the seam closes.
  const int x0 = Wrap(ix, periodX), x1 = Wrap(ix + 1, periodX);
  const int y0 = Wrap(iy, periodY), y1 = Wrap(iy + 1, periodY);
  const float a = Lattice(x0, y0, 0, seed), b = Lattice(x1, y0, 0, seed);
  const float c = Lattice(x0, y1, 0, seed), d = Lattice(x1, y1, 0, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float Noise3(float x, float y, float z, uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
  const float tx = Smooth(x - fx), ty = Smooth(y - fy), tz = Smooth(z - fz);
  float plane[2];
  // Each pass blends one z plane bilinearly; the two planes are then blended by tz. No coordinate
  // wraps here, so the result does not tile.
  for (int k = 0; k < 2; ++k) {
    const float a = Lattice(ix, iy, iz + k, seed), b = Lattice(ix + 1, iy, iz + k, seed);
    const float c = Lattice(ix, iy + 1, iz + k, seed), d = Lattice(ix + 1, iy + 1, iz + k, seed);
    const float ab = a + (b - a) * tx, cd = c + (d - c) * tx;
    plane[k] = ab + (cd - ab) * ty;
  }
  return plane[0] + (plane[1] - plane[0]) * tz;
}

float Fbm2(float x, float y, int period, int octaves, float gain, uint32_t seed) {
  return Fbm2(x, y, period, period, octaves, gain, seed);
}

float Fbm2(float x, float y, int periodX, int periodY, int octaves, float gain, uint32_t seed) {
  float sum = 0.0f, amp = 1.0f, norm = 0.0f;
  for (int o = 0; o < octaves; ++o) {
    // Each octave gets its own seed; otherwise all octaves would read the same lattice value at
    // the origin and add up there.
    sum += amp * Noise2(x, y, periodX, periodY, seed + 101u * static_cast<uint32_t>(o));
    norm += amp;
    amp *= gain;
    x *= 2.0f;
    y *= 2.0f;
    // The period doubles along with the coordinates, so each octave repeats over the same input
    // span: 4 cells, then 8 at double frequency.
    if (periodX > 0) periodX *= 2;
    if (periodY > 0) periodY *= 2;
  }
  // Dividing by the summed amplitudes keeps the result in [-1, 1] for a non-negative gain; three
  // octaves at gain 0.5 divide by 1.75. At least one octave is needed, or the divisor is zero.
  return sum / norm;
}

float Fbm3(float x, float y, float z, int octaves, float gain, uint32_t seed) {
  float sum = 0.0f, amp = 1.0f, norm = 0.0f;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * Noise3(x, y, z, seed + 101u * static_cast<uint32_t>(o));
    norm += amp;
    amp *= gain;
    x *= 2.0f;
    y *= 2.0f;
    z *= 2.0f;
  }
  return sum / norm;
}
