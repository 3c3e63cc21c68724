// PNG writing with stb_image_write (see png_file.h): header only, so every target has it.
#include "tools/capture/png_file.h"

#include <stdio.h>

#include <memory>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgb) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(fopen(path.c_str(), "wb"), fclose);
  if (!file) return false;
  // Frames are many and looked at once: a light compression is enough.
  stbi_write_png_compression_level = 3;
  bool written = true;
  auto write = [](void* context, void* data, int size) {
    auto* out = static_cast<std::pair<FILE*, bool*>*>(context);
    if (fwrite(data, 1, static_cast<size_t>(size), out->first) != static_cast<size_t>(size)) *out->second = false;
  };
  std::pair<FILE*, bool*> context(file.get(), &written);
  if (!stbi_write_png_to_func(write, &context, width, height, 3, rgb, width * 3)) return false;
  return written && fflush(file.get()) == 0;
}
