// JPEG decoding through libjpeg-turbo, straight into 32-bit BGRA memory order (= ARGB DWORDs),
// so the top mip level needs no further conversion.
#include <setjmp.h>
#include <stdio.h>

#include <jpeglib.h>
#include <jerror.h>

#include "d3dx8_image.h"

namespace d3dx8 {
namespace {

struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf escape;
  bool dataEnded;     // the stream ended before its end marker (the library pads it)
  bool pixelsMissing;  // compressed data ran out inside a scan
};

void JpegFail(j_common_ptr info) {
  longjmp(reinterpret_cast<JpegError*>(info->err)->escape, 1);
}

// Warnings stay quiet; two of them tell of a cut file, whose missing pixels the library would
// fill with grey. Such a file is refused, so decoding stops at the first scan short of data.
void JpegWarning(j_common_ptr info, int level) {
  if (level >= 0) return;
  auto* error = reinterpret_cast<JpegError*>(info->err);
  if (info->err->msg_code == JWRN_JPEG_EOF) error->dataEnded = true;
  if (info->err->msg_code == JWRN_HIT_MARKER) {
    error->pixelsMissing = true;
    longjmp(error->escape, 1);
  }
}

// Stops at the first scan past what a valid progression holds.
void LimitScans(j_common_ptr common) {
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  if (info->input_scan_number > info->num_components * kMaxJpegScansPerComponent) {
    longjmp(reinterpret_cast<JpegError*>(info->err)->escape, 1);
  }
}

// Kept free of objects with destructors: libjpeg reports errors by longjmp.
bool DecodeInto(const uint8_t* data, size_t size, DecodedImage* image, RowListener* listener,
                jpeg_decompress_struct* info, JpegError* error, jpeg_progress_mgr* progress) {
  info->err = jpeg_std_error(&error->manager);
  error->manager.error_exit = JpegFail;
  error->manager.emit_message = JpegWarning;
  if (setjmp(error->escape)) {
    jpeg_destroy_decompress(info);
    return false;
  }
  jpeg_create_decompress(info);
  info->progress = progress;
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(info);
    return false;
  }
  // The size is checked before jpeg_start_decompress, which sets aside whole-image buffers for
  // progressive files.
  if ((info->jpeg_color_space != JCS_GRAYSCALE && info->jpeg_color_space != JCS_YCbCr &&
       info->jpeg_color_space != JCS_RGB) ||
      !AllocateImage(image, info->image_width, info->image_height)) {
    jpeg_destroy_decompress(info);
    return false;
  }
  info->out_color_space = JCS_EXT_BGRA;
  // A progressive file is read whole here: an end of data now means scans are missing. A
  // baseline file may lose its end marker and nothing else.
  jpeg_start_decompress(info);
  const bool scansMissing = error->dataEnded;
  if (listener && !scansMissing) listener->ImageStarted(*image);
  while (info->output_scanline < info->output_height && !error->pixelsMissing) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(&image->argb[size_t(info->output_scanline) * image->width]);
    jpeg_read_scanlines(info, &row, 1);
    if (listener && !error->pixelsMissing) listener->RowsDecoded(info->output_scanline);
  }
  if (scansMissing || error->pixelsMissing) {
    jpeg_destroy_decompress(info);
    return false;
  }
  jpeg_finish_decompress(info);
  jpeg_destroy_decompress(info);
  return true;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* image, RowListener* listener) {
  *image = DecodedImage{};
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  jpeg_decompress_struct info{};
  JpegError error{};
  jpeg_progress_mgr progress{};
  progress.progress_monitor = LimitScans;
  // Set before decoding, for the listener.
  image->fileType = ImageFileType::Jpeg;
  image->layout = ImageLayout::Xrgb32;
  if (!DecodeInto(data, size, image, listener, &info, &error, &progress)) {
    if (listener) listener->DecodeFailed();
    *image = DecodedImage{};
    return false;
  }
  return true;
}

}  // namespace d3dx8
