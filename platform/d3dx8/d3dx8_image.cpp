// Picks the image reader for a file in memory by its content, as D3DX does: the caller's file
// name plays no part.
#include "d3dx8_image.h"

namespace d3dx8 {

bool AllocateImage(DecodedImage* image, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
  image->width = width;
  image->height = height;
  image->argb.resize(size_t(width) * height);
  return true;
}

bool DecodeImage(const void* data, size_t size, DecodedImage* image, RowListener* listener) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  *image = DecodedImage{};
  if (!bytes) return false;
  if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return DecodeBmp(bytes, size, image);
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return DecodeJpeg(bytes, size, image, listener);
  return DecodeTga(bytes, size, image);
}

}  // namespace d3dx8
