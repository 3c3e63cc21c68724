// libFuzzer target: any bytes as an image file, through the decoder its signature picks and
// through the TGA decoder, which has no signature. A decoded image holds exactly its pixels.
#include <stdlib.h>

#include "d3dx8_image.h"

namespace {

void Check(bool ok, const d3dx8::DecodedImage& image) {
  if (!ok) {
    if (!image.argb.empty()) abort();
    return;
  }
  if (image.width == 0 || image.height == 0 || image.width > d3dx8::kMaxImageSide ||
      image.height > d3dx8::kMaxImageSide || image.argb.size() != size_t(image.width) * image.height) {
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  d3dx8::DecodedImage image;
  Check(d3dx8::DecodeImage(bytes, size, &image), image);
  Check(d3dx8::DecodeTga(bytes, size, &image), image);
  return 0;
}
