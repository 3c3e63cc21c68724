// JPEG decoding through stb_image, for targets without libjpeg-turbo. stb gives RGBA bytes;
// they are reordered into 32-bit BGRA memory order (= ARGB DWORDs) like the other decoders.
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <memory>
#include <vector>

#include "d3dx8_image.h"

namespace d3dx8 {
namespace {

using Pixels = std::unique_ptr<stbi_uc, void (*)(void*)>;

Pixels Decode(const std::vector<uint8_t>& file, int* width, int* height) {
  int components = 0;
  return Pixels(stbi_load_from_memory(file.data(), static_cast<int>(file.size()), width, height, &components, 4),
                stbi_image_free);
}

// A progressive file without its end marker may miss scans, which stb would leave blank.
Pixels DecodeWhole(const uint8_t* data, size_t size, bool progressive, int* width, int* height) {
  const bool ended = size >= 2 && data[size - 2] == 0xFF && data[size - 1] == 0xD9;
  if (!ended && progressive) return Pixels(nullptr, stbi_image_free);
  return Decode(std::vector<uint8_t>(data, data + size), width, height);
}

// stb trusts the Huffman tables: counts adding up past 256 codes overrun its tables. Every
// segment is walked (scans are skipped to their next marker) and each table checked first, and
// the scans counted; the walk also tells whether the frame is progressive.
bool SegmentsSound(const uint8_t* data, size_t size, bool* progressive) {
  *progressive = false;
  int components = 0, scans = 0;
  size_t at = 2;
  while (at + 4 <= size) {
    if (data[at] != 0xFF) return false;
    const uint8_t marker = data[at + 1];
    if (marker == 0xD9) return true;
    if (marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7)) {  // fill byte, restart marker
      at += marker == 0xFF ? 1 : 2;
      continue;
    }
    const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
    if (length < 2) return false;
    const size_t end = at + 2 + length;
    if (marker == 0xC2) *progressive = true;
    if (marker >= 0xC0 && marker <= 0xC2 && at + 9 < size) components = data[at + 9];
    if (marker == 0xDA && ++scans > components * kMaxJpegScansPerComponent) return false;
    if (marker == 0xC4) {
      for (size_t table = at + 4; table < end && table < size;) {
        if (table + 17 > end || table + 17 > size) return false;
        size_t codes = 0;
        for (int i = 1; i <= 16; ++i) codes += data[table + i];
        if (codes > 256) return false;
        table += 17 + codes;
      }
    }
    at = end;
    if (marker == 0xDA) {  // entropy-coded data up to the next marker that is not stuffing
      while (at + 1 < size && !(data[at] == 0xFF && data[at + 1] != 0x00 && !(data[at + 1] >= 0xD0 && data[at + 1] <= 0xD7))) {
        ++at;
      }
    }
  }
  return true;  // cut short: what remains is judged by the decode
}

}  // namespace

// stb makes the whole picture in one call, so the listener hears nothing.
bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* image, RowListener*) {
  *image = DecodedImage{};
  bool progressive = false;
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8 || size > INT32_MAX / 2 ||
      !SegmentsSound(data, size, &progressive)) {
    return false;
  }
  int width = 0;
  int height = 0;
  int components = 0;
  // Grey and colour pictures only (no CMYK), sized before any pixel is decoded.
  if (!stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &components) ||
      (components != 1 && components != 3) || width <= 0 || height <= 0 ||
      !AllocateImage(image, static_cast<uint32_t>(width), static_cast<uint32_t>(height))) {
    *image = DecodedImage{};
    return false;
  }
  Pixels rgba = DecodeWhole(data, size, progressive, &width, &height);
  if (!rgba || static_cast<uint32_t>(width) != image->width || static_cast<uint32_t>(height) != image->height) {
    *image = DecodedImage{};
    return false;
  }
  const size_t count = size_t(image->width) * image->height;
  const stbi_uc* in = rgba.get();
  for (size_t i = 0; i < count; ++i, in += 4) {
    image->argb[i] = 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
  }
  image->fileType = ImageFileType::Jpeg;
  image->layout = ImageLayout::Xrgb32;
  return true;
}

}  // namespace d3dx8
