// BMP reading: Windows bitmaps with an info header of 40 bytes or more, 8-bit palettised,
// 24-bit and 32-bit (plain or with bit-field masks), bottom-up or top-down.
#include "d3dx8_image.h"

namespace d3dx8 {
namespace {

// Decodes a bitmap in one pass: header fields are read and checked first, then masks or palette,
// then the pixel rows. Each offset is compared with the bytes left before it is used, and the
// image is allocated only once the whole pixel area is known to fit. The row loop relies on those
// checks and tests no bounds itself.
uint32_t Le16(const uint8_t* p) { return uint32_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)) | (uint32_t(p[3]) << 24); }

constexpr uint32_t kRgb = 0;        // BI_RGB
constexpr uint32_t kBitFields = 3;  // BI_BITFIELDS

// Scales the bits of `value` selected by `mask` to 0..255.
uint32_t Channel(uint32_t value, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const uint32_t bits = value & mask;
  // The largest value the mask can hold. For mask 0x7C00 the shift is 10 and max 31, so a stored
  // 16 gives (16 * 255 + 15) / 31 = 132. The product needs 64 bits when the mask is wide.
  const uint64_t max = mask >> shift;
  return uint32_t(((uint64_t(bits >> shift)) * 255 + max / 2) / max);
}

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage* image) {
  *image = DecodedImage{};
  if (size < 14 + 40 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t pixelOffset = Le32(data + 10);
  const uint8_t* info = data + 14;
  const uint32_t infoSize = Le32(info);
  if (infoSize < 40 || infoSize > size - 14) return false;
  const int32_t width = int32_t(Le32(info + 4));
  const int32_t rawHeight = int32_t(Le32(info + 8));
  const uint32_t bits = Le16(info + 14);
  const uint32_t compression = Le32(info + 16);
  const uint32_t coloursUsed = Le32(info + 32);
  // INT32_MIN has no positive counterpart, so negating it below would overflow.
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return false;
  const bool topDown = rawHeight < 0;
  const uint32_t height = uint32_t(topDown ? -rawHeight : rawHeight);
  if (bits != 8 && bits != 24 && bits != 32) return false;
  if (!(compression == kRgb || (compression == kBitFields && bits == 32))) return false;

  // Masks follow a 40-byte header for BI_BITFIELDS, or sit inside a larger (V4/V5) header.
  uint32_t red = 0x00FF0000, green = 0x0000FF00, blue = 0x000000FF, alpha = 0;
  if (compression == kBitFields) {
    // Only a header of 56 bytes or more has room for the fourth, alpha mask.
    const size_t maskBytes = infoSize >= 56 ? 16 : 12;
    if (size - 14 < 40 + maskBytes) return false;
    red = Le32(info + 40);
    green = Le32(info + 44);
    blue = Le32(info + 48);
    alpha = maskBytes == 16 ? Le32(info + 52) : 0;
  }

  uint32_t palette[256] = {};
  if (bits == 8) {
    // A count of 0 stands for the full 256 entries.
    const uint32_t entries = coloursUsed == 0 ? 256 : coloursUsed;
    if (entries > 256) return false;
    const size_t paletteAt = 14 + size_t(infoSize);
    if (paletteAt > size || (size - paletteAt) / 4 < entries) return false;
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t* q = data + paletteAt + 4 * i;
      palette[i] = 0xFF000000u | (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
    }
  }

  // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes and a stride of 16.
  const size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
  // Dividing instead of multiplying stride by height keeps the test free of overflow.
  if (pixelOffset > size || (size - pixelOffset) / stride < height) return false;
  if (!AllocateImage(image, uint32_t(width), height)) return false;
  for (uint32_t y = 0; y < height; ++y) {
    // In a bottom-up file of 4 rows, output row 0 comes from stored row 3.
    const uint8_t* row = data + pixelOffset + size_t(topDown ? y : height - 1 - y) * stride;
    uint32_t* out = &image->argb[size_t(y) * uint32_t(width)];
    for (int32_t x = 0; x < width; ++x) {
      if (bits == 8) {
        out[x] = palette[row[x]];
      } else if (bits == 24) {
        const uint8_t* p = row + 3 * x;
        out[x] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
      } else {
        const uint32_t v = Le32(row + 4 * x);
        // Without an alpha mask the fourth byte means nothing and the pixel is made opaque.
        const uint32_t a = alpha ? Channel(v, alpha) : 0xFF;
        out[x] = (a << 24) | (Channel(v, red) << 16) | (Channel(v, green) << 8) | Channel(v, blue);
      }
    }
  }
  image->fileType = ImageFileType::Bmp;
  image->layout = bits == 8 ? ImageLayout::Palette8 : alpha ? ImageLayout::Argb32 : ImageLayout::Xrgb32;
  return true;
}

}  // namespace d3dx8
