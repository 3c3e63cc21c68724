// libFuzzer target: any bytes as a texture file, loaded as the texture manager loads one (at the
// file's size with its whole chain, compressed to DXT5 or in the file's own format, then squeezed
// to 256 in A1R5G5B5), and once more in a format, side and device that a hash of the input picks
// (every packable format, power-of-two devices, the path form reading a file on disk). Each load
// that succeeds reports the image info that D3DXGetImageInfoFromFileInMemory gives.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include <d3dx8.h>

#include "memory_texture_device.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr D3DFORMAT kFormats[] = {D3DFMT_UNKNOWN,  D3DFMT_DXT5,     D3DFMT_DXT1,     D3DFMT_DXT3,
                                  D3DFMT_A8R8G8B8, D3DFMT_R5G6B5,   D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,
                                  D3DFMT_R8G8B8,   D3DFMT_L8,       D3DFMT_A8L8,     D3DFMT_X8R8G8B8,
                                  D3DFMT_A8,       D3DFMT_R3G3B2,   D3DFMT_A4L4,     D3DFMT_A8R3G3B2};

// FNV-1a: the seeds stay whole image files, and any change to one picks other options.
uint32_t Hash(const uint8_t* bytes, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 16777619u;
  return h;
}

void Load(IDirect3DDevice8* device, const uint8_t* bytes, UINT size, const char* path, UINT side, D3DFORMAT format,
          const D3DXIMAGE_INFO* expected) {
  IDirect3DTexture8* texture = nullptr;
  D3DXIMAGE_INFO info{};
  const HRESULT hr =
      path != nullptr ? D3DXCreateTextureFromFileExA(device, path, side, side, 0, 0, format, D3DPOOL_MANAGED,
                                                     D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &texture)
                      : D3DXCreateTextureFromFileInMemoryEx(device, bytes, size, side, side, 0, 0, format,
                                                            D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                                                            nullptr, &texture);
  if (SUCCEEDED(hr) != (texture != nullptr)) abort();
  if (texture == nullptr) return;
  if (expected == nullptr || info.Width != expected->Width || info.Height != expected->Height ||
      info.Format != expected->Format || info.ImageFileFormat != expected->ImageFileFormat) {
    abort();
  }
  texture->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size == 0 || size > 0xFFFFFFFFu) return 0;
  D3DXIMAGE_INFO info{};
  const D3DXIMAGE_INFO* expected = SUCCEEDED(D3DXGetImageInfoFromFileInMemory(bytes, UINT(size), &info)) ? &info
                                                                                                        : nullptr;
  MemoryTextureDevice device(false);
  Load(&device, bytes, UINT(size), nullptr, 0, D3DFMT_DXT5, expected);
  Load(&device, bytes, UINT(size), nullptr, 0, D3DFMT_UNKNOWN, expected);
  Load(&device, bytes, UINT(size), nullptr, 256, D3DFMT_A1R5G5B5, expected);

  const uint32_t pick = Hash(bytes, size);
  MemoryTextureDevice powerOfTwo(true);
  IDirect3DDevice8* other = (pick & 0x10) != 0 ? static_cast<IDirect3DDevice8*>(&powerOfTwo) : &device;
  const UINT side = (pick & 0x20) != 0 ? 0 : 1 + (pick >> 8) % 300;
  const char* path = nullptr;
  if ((pick & 0xC0) == 0xC0) {
    static const std::string file = ScratchPath("texture");
    WriteScratchFile(file, bytes, size);
    path = file.c_str();
  }
  Load(other, bytes, UINT(size), path, side, kFormats[pick % 16], expected);
  return 0;
}
