// Writers for the test image files; only as much of each format as the tests need.
#include "test_images.h"

#include <stdio.h>
#include <stdlib.h>

namespace testimages {
namespace {

// Builds TGA and BMP files in a byte vector from ARGB pixels given top row first. Both writers
// emit the header, then the palette, then the pixels, reordering rows bottom up unless told
// otherwise. Multi-byte values pass through the little-endian helpers here, which drop any higher
// bits. The pixel vector must hold at least width times height values, as no size is checked.
void Put16(Bytes& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PutTgaPixel(Bytes& out, uint32_t p, const TgaOptions& o) {
  // Grey and mapped pixels are one byte taken from the low eight bits, so a grey value belongs in
  // the blue channel.
  if (o.kind != TgaKind::TrueColour) {
    out.push_back(uint8_t(p));
    return;
  }
  const uint32_t a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
  if (o.depth == 16) {
    // Packs 1-5-5-5 bits, with alpha reduced to a threshold at 128. For example, 0xFFFF8000 gives
    // 0x8000 | 0x7C00 | 0x0200 = 0xFE00.
    Put16(out, (a >= 128 ? 0x8000 : 0) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    return;
  }
  out.push_back(uint8_t(b));
  out.push_back(uint8_t(g));
  out.push_back(uint8_t(r));
  if (o.depth == 32) out.push_back(uint8_t(a));
}

}  // namespace

Bytes MakeTga(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels, const TgaOptions& o,
              const std::vector<uint32_t>& palette) {
  Bytes out;
  const bool mapped = o.kind == TgaKind::ColourMapped;
  const int baseType = mapped ? 1 : o.kind == TgaKind::Grey ? 3 : 2;
  out.push_back(0);                                    // no image id
  out.push_back(mapped ? 1 : 0);                       // colour map present
  // RLE adds 8 to the type, so mapped, true-colour and grey become 9, 10 and 11.
  out.push_back(uint8_t(baseType + (o.rle ? 8 : 0)));  // image type
  Put16(out, 0);
  Put16(out, mapped ? uint32_t(palette.size()) : 0);
  out.push_back(mapped ? 24 : 0);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, width);
  Put16(out, height);
  out.push_back(uint8_t(o.kind == TgaKind::TrueColour ? o.depth : 8));
  // Bit 0x20 marks top-down rows and must agree with the order chosen below; 8 alpha bits with
  // topDown give 0x28.
  out.push_back(uint8_t((o.alphaBits & 15) | (o.topDown ? 0x20 : 0)));
  for (uint32_t p : palette) {
    out.push_back(uint8_t(p));
    out.push_back(uint8_t(p >> 8));
    out.push_back(uint8_t(p >> 16));
  }
  // File order: rows bottom up unless top-down.
  std::vector<uint32_t> ordered;
  for (uint32_t i = 0; i < height; ++i) {
    const uint32_t row = o.topDown ? i : height - 1 - i;
    ordered.insert(ordered.end(), pixels.begin() + row * width, pixels.begin() + (row + 1) * width);
  }
  if (!o.rle) {
    for (uint32_t p : ordered) PutTgaPixel(out, p, o);
    return out;
  }
  // Runs of equal pixels as run packets, the rest as raw packets; packets cross rows freely.
  size_t i = 0;
  while (i < ordered.size()) {
    size_t run = 1;
    while (i + run < ordered.size() && run < 128 && ordered[i + run] == ordered[i]) ++run;
    if (run > 1) {
      // The low seven bits hold the length minus one, which is why a run stops at 128: three equal
      // pixels give 0x82 and one pixel value.
      out.push_back(uint8_t(0x80 | (run - 1)));
      PutTgaPixel(out, ordered[i], o);
      i += run;
      continue;
    }
    // Stops before a pixel that equals its successor, leaving it to start a run. A B C C becomes
    // 0x01 A B, then 0x81 C.
    size_t raw = 1;
    while (i + raw < ordered.size() && raw < 128 &&
           !(i + raw + 1 < ordered.size() && ordered[i + raw] == ordered[i + raw + 1]))
      ++raw;
    out.push_back(uint8_t(raw - 1));
    for (size_t k = 0; k < raw; ++k) PutTgaPixel(out, ordered[i + k], o);
    i += raw;
  }
  return out;
}

Bytes MakeBmp(uint32_t width, uint32_t height, int bits, bool topDown, const std::vector<uint32_t>& pixels,
              const std::vector<uint32_t>& palette) {
  // Rows are padded to four bytes: width 3 at 24 bits needs 9 bytes and gets 12.
  const uint32_t stride = ((width * uint32_t(bits) + 31) / 32) * 4;
  const uint32_t paletteBytes = bits == 8 ? uint32_t(palette.size()) * 4 : 0;
  const uint32_t offset = 14 + 40 + paletteBytes;
  Bytes out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + stride * height);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, width);
  // A negative height marks top-down rows; 2 is stored as 0xFFFFFFFE.
  Put32(out, topDown ? uint32_t(-int32_t(height)) : height);
  Put16(out, 1);
  Put16(out, uint32_t(bits));
  Put32(out, 0);  // BI_RGB
  Put32(out, stride * height);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, bits == 8 ? uint32_t(palette.size()) : 0);
  Put32(out, 0);
  for (uint32_t p : palette) Put32(out, p & 0x00FFFFFF);
  for (uint32_t i = 0; i < height; ++i) {
    const uint32_t row = topDown ? i : height - 1 - i;
    const size_t start = out.size();
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = pixels[row * width + x];
      if (bits == 8) {
        out.push_back(uint8_t(p));
      } else {
        out.push_back(uint8_t(p));
        out.push_back(uint8_t(p >> 8));
        out.push_back(uint8_t(p >> 16));
        if (bits == 32) out.push_back(uint8_t(p >> 24));
      }
    }
    out.resize(start + stride, 0);
  }
  return out;
}

// Cell (0,0) gets `a`. With cell 2, x = 3 and y = 0 give 1 + 0, which is odd, so `b`. The cell
// size must not be zero.
std::vector<uint32_t> Checkerboard(uint32_t width, uint32_t height, uint32_t cell, uint32_t a, uint32_t b) {
  std::vector<uint32_t> out(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) out[size_t(y) * width + x] = ((x / cell + y / cell) & 1) ? b : a;
  return out;
}

}  // namespace testimages
