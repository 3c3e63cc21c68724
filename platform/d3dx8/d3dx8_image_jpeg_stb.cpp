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

#include "d3dx8_image.h"

namespace d3dx8 {

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* image) {
  *image = DecodedImage{};
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8 || size > INT32_MAX) return false;
  const int length = static_cast<int>(size);
  int width = 0;
  int height = 0;
  int components = 0;
  // Grey and colour pictures only (no CMYK), and no size beyond what we accept from any file.
  if (!stbi_info_from_memory(data, length, &width, &height, &components) || width <= 0 || height <= 0 ||
      static_cast<uint32_t>(width) > kMaxImageSide || static_cast<uint32_t>(height) > kMaxImageSide ||
      (components != 1 && components != 3)) {
    return false;
  }
  std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load_from_memory(data, length, &width, &height, &components, 4),
                                                 stbi_image_free);
  if (!rgba || !AllocateImage(image, static_cast<uint32_t>(width), static_cast<uint32_t>(height))) return false;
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
