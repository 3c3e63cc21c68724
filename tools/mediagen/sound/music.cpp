// The music loop: a slow chord progression in D major on a soft additive pad with a round
// bass, and a bell-like melody drawn from the pentatonic scale. Notes that ring past the end
// of the loop wrap to its start, and the reverb runs over the loop twice, so the loop point
// cannot be heard.
#include <algorithm>
#include <cmath>

#include "sounds.h"

namespace soundgen {
namespace {

constexpr size_t kFramesPerBeat = 40000;  // 66.15 beats a minute
constexpr int kBeatsPerChord = 8;

struct Chord {
  int bass;       // MIDI note of the root in the bass
  int notes[5];   // pad voicing, 0 = unused
};

// Two bars each; eighteen bars in all.
constexpr Chord kProgression[] = {
    {38, {62, 66, 69, 73, 76}},  // Dmaj9
    {35, {59, 62, 66, 69, 0}},   // Bm7
    {31, {59, 62, 66, 67, 0}},   // Gmaj7
    {33, {57, 62, 64, 69, 0}},   // Asus4
    {28, {59, 62, 64, 67, 0}},   // Em7
    {31, {62, 66, 67, 71, 0}},   // Gmaj7
    {30, {57, 61, 62, 66, 0}},   // Dmaj7/F#
    {28, {55, 59, 62, 66, 0}},   // Em9
    {33, {57, 61, 64, 67, 0}},   // A7
};
constexpr int kChordCount = sizeof(kProgression) / sizeof(kProgression[0]);

constexpr int kPentatonic[] = {62, 64, 66, 69, 71, 74, 76, 78, 81};  // D major pentatonic
constexpr int kScaleCount = sizeof(kPentatonic) / sizeof(kPentatonic[0]);

double Frequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// One cycle of the pad's tone: five soft partials, looked up instead of summed per sample.
class PadTable {
 public:
  PadTable() {
    for (int i = 0; i < kSize; ++i) {
      double x = 2 * kPi * i / kSize;
      for (int h = 1; h <= 5; ++h) table_[i] += float(std::sin(h * x + h * 0.7) / std::pow(h, 1.8));
    }
  }
  double At(double cycles) const { return table_[size_t((cycles - std::floor(cycles)) * kSize) & (kSize - 1)]; }

 private:
  static constexpr int kSize = 4096;
  float table_[kSize] = {};
};

// A pad voice: two detuned copies spread left and right, with a slow swell in and a long release.
void AddPadNote(LoopBuffer& out, size_t start, size_t length, int midi, double level) {
  static const PadTable table;
  const double rate = kMusicRate;
  const double attack = 1.8 * rate, release = 2.5 * rate;
  const double f = Frequency(midi);
  const double step[2] = {f * 0.9985 / rate, f * 1.0015 / rate};
  double cycles[2] = {0.0, 0.37};
  for (size_t i = 0; i < length + size_t(release); ++i) {
    double env = std::min(1.0, i / attack);
    if (i > length) env *= std::exp(-3.0 * double(i - length) / release);
    for (int c = 0; c < 2; ++c) {
      out.Add(start + i, c, level * env * table.At(cycles[c]));
      cycles[c] += step[c];
    }
  }
}

void AddBassNote(LoopBuffer& out, size_t start, size_t length, int midi, double level) {
  const double rate = kMusicRate;
  const double f = Frequency(midi);
  for (size_t i = 0; i < length; ++i) {
    double t = i / rate;
    double env = std::min(1.0, i / (0.08 * rate)) * std::exp(-0.35 * t);
    double tail = i + rate * 0.5 > length ? (length - i) / (0.5 * rate) : 1.0;
    double v = std::sin(2 * kPi * f * t) + 0.25 * std::sin(4 * kPi * f * t);
    out.Add(start + i, 0, level * env * tail * v);
    out.Add(start + i, 1, level * env * tail * v);
  }
}

// A bell: a sine lightly frequency-modulated at twice its pitch, the brightness fading faster
// than the tone.
void AddBellNote(LoopBuffer& out, size_t start, int midi, double level, double pan) {
  const double rate = kMusicRate;
  const double f = Frequency(midi);
  const size_t length = size_t(3.5 * rate);
  for (size_t i = 0; i < length; ++i) {
    double t = i / rate;
    double env = std::min(1.0, i / (0.004 * rate)) * std::exp(-1.6 * t);
    double v = std::sin(2 * kPi * f * t + 0.9 * std::exp(-5.0 * t) * std::sin(2 * kPi * 2 * f * t));
    out.Add(start + i, 0, level * env * v * (1.0 - pan));
    out.Add(start + i, 1, level * env * v * (1.0 + pan));
  }
}

int NearestScaleIndex(int midi) {
  int best = 0;
  for (int i = 1; i < kScaleCount; ++i) {
    if (std::abs(kPentatonic[i] - midi) < std::abs(kPentatonic[best] - midi)) best = i;
  }
  return best;
}

}  // namespace

LoopBuffer RenderMusic() {
  const size_t chordFrames = kFramesPerBeat * kBeatsPerChord;
  LoopBuffer out(chordFrames * kChordCount, 2);
  Random random(468);

  for (int c = 0; c < kChordCount; ++c) {
    const Chord& chord = kProgression[c];
    size_t start = c * chordFrames;
    for (int note : chord.notes) {
      if (note != 0) AddPadNote(out, start, chordFrames, note, 0.05);
    }
    AddBassNote(out, start, chordFrames / 2, chord.bass, 0.16);
    AddBassNote(out, start + chordFrames / 2, chordFrames / 2, chord.bass + (c % 3 == 2 ? 7 : 0), 0.12);
  }

  // Melody: phrases of a few eighth notes that wander by small steps, resting between phrases;
  // the first note of every chord is one of its tones.
  int index = 4;
  const size_t eighth = kFramesPerBeat / 2;
  for (int c = 0; c < kChordCount; ++c) {
    const Chord& chord = kProgression[c];
    for (int slot = 0; slot < kBeatsPerChord * 2; ++slot) {
      bool phrase = (slot / 4) % 2 == (c % 2);
      if (!phrase || random.Unit() < 0.35) continue;
      if (slot % 8 == 0) {
        index = NearestScaleIndex(chord.notes[int(random.Unit() * 3)] + 12);
      } else {
        int step = int(random.Range(-2.0, 3.0));
        index = std::max(0, std::min(kScaleCount - 1, index + step));
      }
      double level = (slot % 4 == 0 ? 0.11 : 0.08) * random.Range(0.8, 1.0);
      AddBellNote(out, c * chordFrames + slot * eighth, kPentatonic[index], level, random.Range(-0.35, 0.35));
    }
  }

  AddReverb(out, kMusicRate, 0.45, 0.85);
  NormalisePeak(out, 0.7);
  return out;
}

}  // namespace soundgen
