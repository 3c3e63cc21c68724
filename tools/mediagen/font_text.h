// Text drawn with a TrueType font (Debian's DejaVu through stb_truetype): the clock glyphs and
// the titles of the loading screen and dialog pictures.
#pragma once
#include <string>
#include <vector>

#include "image.h"

struct FontFace {
  std::vector<unsigned char> data;
  bool Load(const std::string& path);
  // Draws text with its baseline at y, starting at x (or centred on x); pixel height px.
  void Draw(Image& im, const std::string& text, float x, float y, float px, Rgba colour, bool centred) const;
  float Width(const std::string& text, float px) const;
};

// A 64 x 64 glyph picture, white on black, the character centred; ch is one of 0-9 : . A M P.
bool MakeGlyph(const FontFace& font, char ch, Image& out);
