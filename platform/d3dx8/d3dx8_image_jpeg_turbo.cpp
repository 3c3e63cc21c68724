// JPEG decoding through libjpeg-turbo, straight into 32-bit BGRA memory order (= ARGB DWORDs),
// so the top mip level needs no further conversion.
#include <setjmp.h>
#include <stdio.h>

#include <jpeglib.h>

#include "d3dx8_image.h"

namespace d3dx8 {
namespace {

struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf escape;
};

void JpegFail(j_common_ptr info) {
  longjmp(reinterpret_cast<JpegError*>(info->err)->escape, 1);
}

void JpegQuiet(j_common_ptr, int) {}

// Kept free of objects with destructors: libjpeg reports errors by longjmp.
bool DecodeInto(const uint8_t* data, size_t size, DecodedImage* image, jpeg_decompress_struct* info,
                JpegError* error) {
  info->err = jpeg_std_error(&error->manager);
  error->manager.error_exit = JpegFail;
  error->manager.emit_message = JpegQuiet;
  if (setjmp(error->escape)) {
    jpeg_destroy_decompress(info);
    return false;
  }
  jpeg_create_decompress(info);
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(info);
    return false;
  }
  if (info->image_width == 0 || info->image_height == 0 || info->image_width > kMaxImageSide ||
      info->image_height > kMaxImageSide ||
      (info->jpeg_color_space != JCS_GRAYSCALE && info->jpeg_color_space != JCS_YCbCr &&
       info->jpeg_color_space != JCS_RGB)) {
    jpeg_destroy_decompress(info);
    return false;
  }
  info->out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(info);
  image->width = info->output_width;
  image->height = info->output_height;
  image->argb.resize(size_t(image->width) * image->height);
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(&image->argb[size_t(info->output_scanline) * image->width]);
    jpeg_read_scanlines(info, &row, 1);
  }
  jpeg_finish_decompress(info);
  jpeg_destroy_decompress(info);
  return true;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* image) {
  *image = DecodedImage{};
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  jpeg_decompress_struct info{};
  JpegError error{};
  if (!DecodeInto(data, size, image, &info, &error)) {
    *image = DecodedImage{};
    return false;
  }
  image->fileType = ImageFileType::Jpeg;
  image->layout = ImageLayout::Xrgb32;
  return true;
}

}  // namespace d3dx8
