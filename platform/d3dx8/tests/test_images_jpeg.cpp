// The JPEG writer of the test images, over libjpeg-turbo (Linux only).
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>

#include "test_images.h"

namespace testimages {

// Compresses ARGB pixels, top row first, into a JPEG held in memory. The library allocates and
// grows the output buffer, which is copied into the result and then freed here. Errors go to the
// library's standard handler, which ends the process.
Bytes MakeJpeg(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels, int quality, bool progressive) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 4;
  // On a little-endian machine an ARGB word lies in memory as B, G, R, A; the alpha is dropped.
  info.in_color_space = JCS_EXT_BGRA;
  // Needs the colour space set first, and would overwrite quality or progressive settings made
  // earlier.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < height) {
    JSAMPROW row = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(&pixels[info.next_scanline * width]));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  free(buffer);
  return out;
}

}  // namespace testimages
