// Clock and frame-counter overlay: the layout record and the text-to-glyph layouts that
// DrawOverlays draws from the fifteen digit textures.
#pragma once

#include <stdint.h>

constexpr int kDigitGlyphCount = 15;
constexpr int kGlyphColon = 10;
constexpr int kGlyphDot = 11;
constexpr int kGlyphA = 12;
constexpr int kGlyphM = 13;
constexpr int kGlyphP = 14;
// File names inside archive 452 behind the folder "Digits\", by glyph index.
extern const char* const DigitFileNames[kDigitGlyphCount];

struct OverlayLayout {
  int32_t vertexBuffer = -1;  // one 4-vertex ScreenVertex strip shared by loading screen and overlays
  float glyphHeight = 0.048f;  // fractions of the viewport height and width
  float glyphWidth = 0.037f;
  float advance = 1.0f;  // glyph step as a multiple of glyphWidth
  float clockX = 0.7f, clockY = 0.92f;
  float fpsX = 0.01f, fpsY = 0.01f;
};

// Glyph per column of one overlay line; -1 leaves the column empty.
struct GlyphLine {
  static constexpr int kCapacity = 16;
  int glyphs[kCapacity];
  int count;
};

// The clock line: eight columns in 24-hour form, ten (with AM/PM) in 12-hour form, where the
// hour's leading zero is left empty. firstColumn is 0 in 24-hour form and -2 in 12-hour form,
// so both lines end in the same place.
GlyphLine ClockGlyphs(int hour, int minute, int second, bool twentyFourHour, int* firstColumn);
// The frame counter as "%i": digits, and the dot glyph for any character below '0' (the sign).
GlyphLine CounterGlyphs(int framesPerSecond);
