// stb_truetype rendering into our pictures.
#include "font_text.h"

#include <cmath>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "byte_writer.h"

// Loads a TrueType file and measures or paints text from its bytes. Load has to succeed before
// Width or Draw, which set up stb_truetype again from data on each call. Each byte of a string is
// taken as one code point.
bool FontFace::Load(const std::string& path) {
  if (!ReadFileBytes(path, data) || data.size() < 12) return false;
  stbtt_fontinfo info;
  return stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)) != 0;
}

// Must advance exactly as Draw does, because centring uses this sum: advances of 10 and 12 with a
// kerning of -1 give 21.
float FontFace::Width(const std::string& text, float px) const {
  stbtt_fontinfo info;
  stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0));
  const float scale = stbtt_ScaleForPixelHeight(&info, px);
  float w = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int advance, lsb;
    stbtt_GetCodepointHMetrics(&info, static_cast<unsigned char>(text[i]), &advance, &lsb);
    w += static_cast<float>(advance) * scale;
    if (i + 1 < text.size()) {
      w += scale * static_cast<float>(stbtt_GetCodepointKernAdvance(&info, static_cast<unsigned char>(text[i]),
                                                                    static_cast<unsigned char>(text[i + 1])));
    }
  }
  return w;
}

void FontFace::Draw(Image& im, const std::string& text, float x, float y, float px, Rgba colour, bool centred) const {
  stbtt_fontinfo info;
  stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0));
  const float scale = stbtt_ScaleForPixelHeight(&info, px);
  float pen = centred ? x - Width(text, px) / 2 : x;
  for (size_t i = 0; i < text.size(); ++i) {
    const int cp = static_cast<unsigned char>(text[i]);
    int w, h, xoff, yoff;
    // The fraction is rendered into the bitmap and the whole part places it: a pen at 12.25 gives
    // shift 0.25 and column 12 + xoff.
    const float shift = pen - std::floor(pen);
    unsigned char* bitmap = stbtt_GetCodepointBitmapSubpixel(&info, scale, scale, shift, 0, cp, &w, &h, &xoff, &yoff);
    const int ox = static_cast<int>(std::floor(pen)) + xoff, oy = static_cast<int>(std::lround(y)) + yoff;
    // A space has a zero-sized box, so its null bitmap is never read.
    for (int r = 0; r < h; ++r) {
      for (int c = 0; c < w; ++c) {
        const float cover = static_cast<float>(bitmap[r * w + c]) / 255.0f;
        if (cover > 0) im.Over(ox + c, oy + r, colour, cover);
      }
    }
    // stb_truetype allocates a bitmap for each character, so it is released inside the loop.
    stbtt_FreeBitmap(bitmap, nullptr);
    int advance, lsb;
    stbtt_GetCodepointHMetrics(&info, cp, &advance, &lsb);
    pen += static_cast<float>(advance) * scale;
    if (i + 1 < text.size()) {
      pen += scale * static_cast<float>(stbtt_GetCodepointKernAdvance(&info, cp, static_cast<unsigned char>(text[i + 1])));
    }
  }
}

bool MakeGlyph(const FontFace& font, char ch, Image& out) {
  out = Image(64, 64, {0, 0, 0, 1});
  // Digits fill most of the cell; the baseline leaves room below for nothing but a margin.
  const std::string s(1, ch);
  // The baseline at 55 leaves 9 of the 64 rows below it.
  font.Draw(out, s, 32.0f, 55.0f, 62.0f, {1, 1, 1, 1}, true);
  for (Rgba& p : out.pixels) p.a = 1;
  return !font.data.empty();
}
