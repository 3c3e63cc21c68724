// Prints the cost of D3DXCreateTextureFromFileInMemoryEx on a 512x512 JPEG (file size, full mip
// chain, managed pool) as a ratio to libjpeg-turbo decoding the same file on its own: once on a
// headless Direct3D 8 device (in the file's format and compressed to DXT5), once on a device that
// only keeps pixels in memory (D3DX's share). Then the loader's steps one by one: decoding into
// ARGB, halving into the mip chain, and the S3TC encoder on the top level and on the chain.
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "d3d8.h"
#include "d3dx8.h"
#include "platform/d3dx8/d3dx8_image.h"
#include "platform/d3dx8/d3dx8_pixels.h"
#include "tests/support/null_device.h"
#include "test_images.h"

namespace {

// ---- The input ----------------------------------------------------------------------------------

// A photograph-like 512x512 picture: smooth gradients with fine noise, JPEG quality 90.
std::vector<unsigned char> MakeJpeg() {
  const int side = 512;
  std::vector<uint32_t> pixels(size_t(side) * side);
  unsigned seed = 12345;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int noise = int((seed >> 16) & 31) - 16;
      const uint32_t red = uint32_t(std::clamp(x / 2 + noise, 0, 255));
      const uint32_t green = uint32_t(std::clamp(y / 2 + noise, 0, 255));
      const uint32_t blue = uint32_t(std::clamp((x + y) / 4 + 64 + noise, 0, 255));
      pixels[size_t(y) * side + x] = 0xFF000000u | red << 16 | green << 8 | blue;
    }
  return testimages::MakeJpeg(side, side, pixels, 90);
}

// The peer: libjpeg-turbo's own decode of the file into new RGB pixels.
void PlainDecode(const std::vector<unsigned char>& file) {
  std::vector<unsigned char> output;
  std::vector<unsigned char>* pixels = &output;
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), (unsigned long)file.size());
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  pixels->resize(size_t(info.output_width) * info.output_height * info.output_components);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &(*pixels)[size_t(info.output_scanline) * info.output_width * info.output_components];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}

// ---- A device in memory, for machines without a headless GL context ----------------------------

// Square 32-bit textures only, which is what the benchmark makes.
struct MemoryTexture : public NullTexture {
  std::vector<std::unique_ptr<DWORD[]>> levels;
  std::vector<UINT> sides;
  D3DFORMAT format;
  MemoryTexture(UINT side, UINT count, D3DFORMAT f) : format(f) {
    for (UINT i = 0; i < count; ++i, side = side > 1 ? side / 2 : 1) {
      levels.emplace_back(new DWORD[size_t(side) * side]);
      sides.push_back(side);
    }
  }
  STDMETHOD_(DWORD, GetLevelCount)() override { return DWORD(levels.size()); }
  STDMETHOD(GetLevelDesc)(UINT level, D3DSURFACE_DESC* desc) override {
    *desc = D3DSURFACE_DESC{};
    desc->Format = format;
    desc->Width = desc->Height = sides[level];
    return S_OK;
  }
  STDMETHOD(LockRect)(UINT level, D3DLOCKED_RECT* rect, CONST RECT*, DWORD) override {
    rect->Pitch = INT(sides[level] * 4);
    rect->pBits = levels[level].get();
    return S_OK;
  }
  STDMETHOD(UnlockRect)(UINT) override { return S_OK; }
};

struct MemoryDevice : public NullDevice {
  STDMETHOD(GetDeviceCaps)(D3DCAPS8* caps) override {
    *caps = D3DCAPS8{};
    caps->MaxTextureWidth = caps->MaxTextureHeight = 4096;
    caps->TextureCaps = D3DPTEXTURECAPS_MIPMAP;
    return S_OK;
  }
  STDMETHOD(CreateTexture)(UINT w, UINT, UINT levels, DWORD, D3DFORMAT format, D3DPOOL,
                           IDirect3DTexture8** out) override {
    *out = new MemoryTexture(w, levels, format);
    return S_OK;
  }
};

// ---- Timing -------------------------------------------------------------------------------------

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

IDirect3DDevice8* HeadlessDevice(IDirect3D8** d3d) {
  *d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!*d3d) return nullptr;
  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferWidth = parameters.BackBufferHeight = 64;
  parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.Windowed = TRUE;
  IDirect3DDevice8* device = nullptr;
  if (FAILED((*d3d)->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                  &parameters, &device)))
    device = nullptr;
  return device;
}

// Times D3DX on `device` against the plain decode, alternating the two so that a busy machine's
// slow spells fall on both sides; prints the medians and their ratio. False if creation failed.
bool Compare(const std::vector<unsigned char>& file, IDirect3DDevice8* device, const char* kind,
             D3DFORMAT format = D3DFMT_UNKNOWN) {
  bool ok = true;
  auto create = [&] {
    IDirect3DTexture8* texture = nullptr;
    if (FAILED(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), UINT(file.size()), 0, 0, 0, 0, format,
                                                   D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                   &texture)))
      ok = false;
    if (texture) texture->Release();
  };
  const int runs = 100;
  std::vector<double> decode, texture;
  PlainDecode(file);
  create();
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    PlainDecode(file);
    decode.push_back(Milliseconds(start));
    start = std::chrono::steady_clock::now();
    create();
    texture.push_back(Milliseconds(start));
  }
  if (!ok) {
    fprintf(stderr, "texture creation failed on the %s\n", kind);
    return false;
  }
  const double decodeMs = Median(decode), textureMs = Median(texture);
  printf("%s:\n", kind);
  printf("  libjpeg-turbo decode      %8.3f ms (median of %d)\n", decodeMs, runs);
  printf("  D3DX texture with mips    %8.3f ms (median of %d)\n", textureMs, runs);
  printf("  ratio texture / decode    %8.2f (aim: at most 1.2)\n", textureMs / decodeMs);
  return true;
}

// The median time of `work` over `runs` calls, after one call to warm up.
template <typename Work>
double MedianMs(int runs, Work work) {
  work();
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(Milliseconds(start));
  }
  return Median(times);
}

// The texture loader's steps on their own, each timed alone.
void PrintSteps(const std::vector<unsigned char>& file) {
  const int runs = 100;
  d3dx8::DecodedImage image;
  const double decodeMs = MedianMs(runs, [&] {
    image = d3dx8::DecodedImage{};
    d3dx8::DecodeImage(file.data(), file.size(), &image);
  });
  // The chain below the top level, each level halved from the one above.
  std::vector<d3dx8::PixelBuffer> chain{image.argb};
  std::vector<uint32_t> sides{image.width};
  for (uint32_t side = image.width / 2; side >= 1; side /= 2) {
    chain.emplace_back(size_t(side) * side);
    sides.push_back(side);
  }
  const double halveMs = MedianMs(runs, [&] {
    for (size_t level = 1; level < chain.size(); ++level)
      d3dx8::HalveImage(chain[level - 1].data(), sides[level - 1], sides[level - 1], chain[level].data());
  });
  // Each level's blocks after the last's, as one call compresses the chain.
  std::vector<unsigned char> blocks(size_t(image.width) * image.height * 2);
  auto encode = [&](D3DFORMAT format, size_t levels) {
    const uint32_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    std::vector<d3dx8::BlockImage> images;
    for (size_t level = 0, offset = 0; level < levels; ++level) {
      const uint32_t pitch = (sides[level] + 3) / 4 * blockBytes;
      images.push_back({chain[level].data(), sides[level], sides[level], blocks.data() + offset, pitch});
      offset += size_t(pitch) * ((sides[level] + 3) / 4);
    }
    return MedianMs(runs, [&] { d3dx8::PackBlocks(images.data(), images.size(), format); });
  };
  printf("the loader's steps (median of %d each):\n", runs);
  printf("  decode into ARGB          %8.3f ms\n", decodeMs);
  printf("  halve into the mip chain  %8.3f ms\n", halveMs);
  printf("  DXT5, top level (512x512) %8.3f ms\n", encode(D3DFMT_DXT5, 1));
  printf("  DXT1, top level (512x512) %8.3f ms\n", encode(D3DFMT_DXT1, 1));
  printf("  DXT5, whole chain         %8.3f ms\n", encode(D3DFMT_DXT5, chain.size()));
}

}  // namespace

int main() {
  const std::vector<unsigned char> file = MakeJpeg();
  printf("d3dx8 texture from a 512x512 JPEG (%zu bytes) with its full mip chain\n", file.size());
  bool ok = true;
  IDirect3D8* d3d = nullptr;
  if (IDirect3DDevice8* device = HeadlessDevice(&d3d)) {
    ok &= Compare(file, device, "headless Direct3D 8 device (upload to GL included)");
    // What the texture manager asks for when the device offers compression.
    ok &= Compare(file, device, "headless Direct3D 8 device, compressed to DXT5", D3DFMT_DXT5);
    device->Release();
  } else {
    printf("no headless Direct3D 8 device\n");
  }
  if (d3d) d3d->Release();
  // D3DX's own share: the same work on a device that only keeps the pixels in memory.
  MemoryDevice* memory = new MemoryDevice;
  ok &= Compare(file, memory, "in-memory device (D3DX's own work)");
  memory->Release();
  PrintSteps(file);
  return ok ? 0 : 1;
}
