// TGA reading: colour-mapped, true-colour and greyscale images, uncompressed or run-length
// encoded, 8/16/24/32 bits per pixel, with either vertical and horizontal origin.
#include <algorithm>

#include "d3dx8_image.h"

namespace d3dx8 {
namespace {

// Checks the 18-byte header, loads or skips the colour map, then turns stored pixels into ARGB in
// file order. One decode step covers palette, grey and true-colour pixels, and one place step
// applies the origin bits, so raw and run-length data share both. The position in the file moves
// past id, map and pixels in that order. Running out of data inside a packet empties the image
// again.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Repeats the top bits in the low ones so that the range ends meet: 31 becomes 248 | 7 = 255, and
// 16 becomes 128 | 4 = 132.
uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }

// One stored pixel of `bytes` bytes to ARGB; `alphaBits` comes from the image descriptor.
uint32_t TrueColour(const uint8_t* p, int bytes, int alphaBits) {
  switch (bytes) {
    case 2: {
      uint32_t v = Le16(p);
      // The top bit counts as alpha only if the descriptor declares alpha bits; otherwise the
      // pixel is opaque.
      uint32_t alpha = (alphaBits > 0 && !(v & 0x8000)) ? 0 : 0xFF;
      return (alpha << 24) | (Expand5((v >> 10) & 31) << 16) | (Expand5((v >> 5) & 31) << 8) |
             Expand5(v & 31);
    }
    case 3:
      return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    case 4:
      return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    default:
      // The multiplication copies the grey byte into all three channels: 0x80 gives 0x808080.
      return 0xFF000000u | (uint32_t(p[0]) * 0x010101u);
  }
}

}  // namespace

bool DecodeTga(const uint8_t* data, size_t size, DecodedImage* image) {
  *image = DecodedImage{};
  if (size < 18) return false;
  const uint32_t idLength = data[0];
  const uint32_t mapType = data[1];
  const uint32_t type = data[2];
  const uint32_t mapFirst = Le16(data + 3);
  const uint32_t mapLength = Le16(data + 5);
  const uint32_t mapEntryBits = data[7];
  const uint32_t width = Le16(data + 12);
  const uint32_t height = Le16(data + 14);
  const uint32_t depth = data[16];
  const uint32_t descriptor = data[17];
  const int alphaBits = int(descriptor & 15);
  // Types 9 to 11 are the run-length forms of 1 to 3, so taking 8 off gives the base type.
  const bool rle = type >= 9;
  const uint32_t baseType = rle ? type - 8 : type;

  if (baseType < 1 || baseType > 3 || (type > 3 && type < 9) || type > 11) return false;
  if (baseType == 1 && (mapType != 1 || depth != 8 || mapLength == 0)) return false;
  if (baseType == 2 && depth != 16 && depth != 15 && depth != 24 && depth != 32) return false;
  if (baseType == 3 && depth != 8) return false;

  size_t pos = 18 + idLength;
  uint32_t palette[256] = {};
  bool paletteAlpha = false;
  if (mapType == 1) {
    // Rounds up to whole bytes, so a 15-bit entry takes 2.
    const uint32_t entryBytes = (mapEntryBits + 7) / 8;
    if (entryBytes < 2 || entryBytes > 4) return false;
    const size_t mapBytes = size_t(mapLength) * entryBytes;
    if (pos > size || size - pos < mapBytes) return false;
    // Other image types may carry a map too; its bytes are still stepped over below.
    if (baseType == 1) {
      for (uint32_t i = 0; i < mapLength; ++i) {
        const uint32_t index = mapFirst + i;
        // Pixels are 8-bit indexes, so entries from 256 on can never be used.
        if (index < 256)
          palette[index] = TrueColour(data + pos + i * entryBytes, int(entryBytes),
                                      entryBytes == 2 ? alphaBits : 8);
      }
      paletteAlpha = entryBytes == 4 || (entryBytes == 2 && alphaBits > 0);
    }
    pos += mapBytes;
  }

  const int pixelBytes = int((depth + 7) / 8);
  const size_t count = size_t(width) * height;
  // Refuse before allocating when the data cannot hold the pixels even at the best packing
  // (a run packet of 128 pixels per 1 + pixelBytes bytes).
  const size_t least = rle ? (count + 127) / 128 * (1 + size_t(pixelBytes)) : count * size_t(pixelBytes);
  // For 256 run-length pixels of 3 bytes, least is 2 packets * 4 = 8 bytes.
  if (pos > size || size - pos < least) return false;
  // This also refuses a width of 0, by which place() would divide.
  if (!AllocateImage(image, width, height)) return false;
  auto decode = [&](const uint8_t* p) {
    if (baseType == 1) return palette[p[0]];
    return TrueColour(p, baseType == 3 ? 1 : pixelBytes, alphaBits);
  };

  // Pixels arrive in file order; place() puts the n-th one where the origin bits say.
  const bool bottomUp = !(descriptor & 0x20);
  const bool rightToLeft = (descriptor & 0x10) != 0;
  auto place = [&](size_t n, uint32_t argb) {
    size_t row = n / width, column = n % width;
    if (bottomUp) row = height - 1 - row;
    if (rightToLeft) column = width - 1 - column;
    image->argb[row * width + column] = argb;
  };

  size_t n = 0;
  if (!rle) {
    for (; n < count; ++n, pos += pixelBytes) place(n, decode(data + pos));
  } else {
    // Packets may run across rows, as TGA allows.
    while (n < count) {
      if (pos >= size) return *image = DecodedImage{}, false;
      const uint8_t header = data[pos++];
      // The low 7 bits hold the count less one. Cutting it to the pixels still due keeps a last
      // packet that is too long from writing past the image.
      const size_t run = std::min<size_t>((header & 0x7F) + 1u, count - n);
      if (header & 0x80) {
        if (size - pos < size_t(pixelBytes)) return *image = DecodedImage{}, false;
        const uint32_t argb = decode(data + pos);
        pos += pixelBytes;
        for (size_t i = 0; i < run; ++i) place(n++, argb);
      } else {
        // A literal packet is checked as a whole, so the loop needs no test per pixel.
        if ((size - pos) / size_t(pixelBytes) < run) return *image = DecodedImage{}, false;
        for (size_t i = 0; i < run; ++i, pos += pixelBytes) place(n++, decode(data + pos));
      }
    }
  }

  image->fileType = ImageFileType::Tga;
  switch (baseType) {
    case 1: image->layout = paletteAlpha ? ImageLayout::PaletteAlpha8 : ImageLayout::Palette8; break;
    case 3: image->layout = ImageLayout::Grey8; break;
    default:
      image->layout = depth == 32   ? ImageLayout::Argb32
                      : depth == 24 ? ImageLayout::Rgb24
                      : alphaBits   ? ImageLayout::Argb1555
                                    : ImageLayout::Xrgb1555;
  }
  return true;
}

}  // namespace d3dx8
