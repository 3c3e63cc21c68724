// Texture manager: textures from image bytes, de-duplicated by (name, folder), with a DXT format
// when the device offers one, a reduced 16-bit retry, and a warning box for a texture that
// cannot be made at all.
#include "media/texture_manager.h"

#include <d3dx8.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Decodes image files held in memory into Direct3D textures and hands out table indices instead of
// pointers. InitTextures must run first, since it stores the device and picks the formats that
// LoadTexture uses; before that, loads return index -1 and binds do nothing. LoadTexture looks for
// an existing entry, otherwise takes the next slot and fills it, and BindTexture later turns the
// index back into a texture. Slots are not reused, so an index keeps its meaning even after
// ReleaseTextures has emptied the entries.
TextureManager TheTextureManager;

namespace {

void CopyName(char (&target)[128], const char* text) { snprintf(target, sizeof(target), "%s", text != nullptr ? text : ""); }

}  // namespace

void TextureManager::InitTextures(IDirect3D8* d3d, IDirect3DDevice8* dev, D3DFORMAT adapterFormat, HWND owner) {
  if (dev == nullptr) return;
  window = owner;
  device = dev;
  D3DCAPS8 caps = {};
  dev->GetDeviceCaps(&caps);
  maxTextureWidth = static_cast<int>(caps.MaxTextureWidth);
  // Asks whether a texture of this format can be used alongside the current display format. With a
  // null d3d nothing counts as supported, which leaves the fallback at R5G6B5 and finds no
  // compressed format.
  auto supported = [&](D3DFORMAT format) {
    return d3d != nullptr && SUCCEEDED(d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, adapterFormat,
                                                              0, D3DRTYPE_TEXTURE, format));
  };
  // A1R5G5B5 is preferred because it keeps one bit of alpha; R5G6B5 has none.
  fallbackFormat = supported(D3DFMT_A1R5G5B5) ? D3DFMT_A1R5G5B5 : D3DFMT_R5G6B5;
  // The order is the preference: the first supported format wins, so a device with both DXT5 and
  // DXT1 uses DXT5.
  const D3DFORMAT compressed[5] = {D3DFMT_DXT5, D3DFMT_DXT4, D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3};
  for (D3DFORMAT format : compressed) {
    if (supported(format)) {
      compressedFormat = format;
      compressionAvailable = true;
      break;
    }
  }
}

TextureRef TextureManager::LoadTexture(const void* data, UINT size, const char* name, const char* folder) {
  TextureRef result;
  // Copied before the device check, so the owner gets the name back even when the index stays -1.
  CopyName(result.name, name);
  if (device == nullptr) return result;
  if (name == nullptr) name = "";
  if (folder == nullptr) folder = "";
  for (int i = 0; i < count; ++i) {
    if (strcmp(entries[i].name, name) == 0 && strcmp(entries[i].folder, folder) == 0) {
      result.index = i;
      return result;
    }
  }
  if (count >= kCapacity) return result;  // a full table leaves the owner untextured
  TextureEntry& entry = entries[count++];
  entry.texture = nullptr;
  CopyName(entry.name, name);
  CopyName(entry.folder, folder);
  // The slot is taken before creation is tried. A texture that fails keeps its entry, so loading
  // the same short name again finds it and does not show the warning a second time.
  entry.loaded = false;

  // TGA and DDS files keep their own pixel format (their alpha must survive).
  size_t length = strlen(name);
  char last = length > 0 ? name[length - 1] : '\0';
  // Only the last letter is tested: "grass5.tga" ends in a and keeps its format, while a name
  // ending in .jpg may be compressed. D3DFMT_UNKNOWN tells D3DX to take the format from the file.
  bool keepFormat = last == 'A' || last == 'a' || last == 's' || last == 'S';
  D3DFORMAT format = compressionAvailable && compressionAllowed && !keepFormat ? compressedFormat : D3DFMT_UNKNOWN;

  HRESULT hr = E_FAIL;
  if (data != nullptr && size > 0) {
    hr = D3DXCreateTextureFromFileInMemoryEx(device, data, size, 0, 0, 0, 0, format, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                             D3DX_DEFAULT, 0, nullptr, nullptr, &entry.texture);
    if (FAILED(hr)) {
      entry.texture = nullptr;
      // The retry forces a square of at most 256 texels: a device limit of 2048 gives 256, a limit
      // of 128 gives 128, and an unreported limit of 0 gives 1.
      UINT side = static_cast<UINT>(std::clamp(maxTextureWidth, 1, 256));
      hr = D3DXCreateTextureFromFileInMemoryEx(device, data, size, side, side, 0, 0, fallbackFormat, D3DPOOL_MANAGED,
                                               D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &entry.texture);
    }
  }
  if (SUCCEEDED(hr) && entry.texture != nullptr) {
    entry.loaded = true;
  } else {
    entry.texture = nullptr;
    char text[400];
    if (hr == D3DERR_OUTOFVIDEOMEMORY) {
      snprintf(text, sizeof(text), "Not enought video memory to load %s. There why some objects will be white color.", name);
    } else {
      snprintf(text, sizeof(text), "Texture %s not loaded. There why some objects will be white color.", name);
    }
    MessageBoxA(window, text, "Warning!", MB_ICONWARNING);
    SetCursor(nullptr);
  }
  result.index = count - 1;
  return result;
}

void TextureManager::BindTexture(DWORD stage, const TextureRef& ref) const {
  if (device == nullptr) return;
  if (ref.index == -1) {
    device->SetTexture(stage, nullptr);
    return;
  }
  // An index outside the table leaves the stage's current texture in place, unlike -1, which
  // clears it.
  if (ref.index >= 0 && ref.index < count && stage < 8) device->SetTexture(stage, entries[ref.index].texture);
}

// The count and names stay, so references already handed out remain in range and bind NULL.
void TextureManager::ReleaseTextures() {
  for (int i = 0; i < count; ++i) {
    TextureEntry& entry = entries[i];
    if (entry.texture != nullptr) entry.texture->Release();
    entry.texture = nullptr;
    entry.loaded = false;
  }
}

void InitTextures(IDirect3D8* d3d, IDirect3DDevice8* device, D3DFORMAT adapterFormat, HWND window) {
  TheTextureManager.InitTextures(d3d, device, adapterFormat, window);
}
TextureRef LoadTexture(const void* data, UINT size, const char* name, const char* folder) {
  return TheTextureManager.LoadTexture(data, size, name, folder);
}
void BindTexture(DWORD stage, const TextureRef& ref) { TheTextureManager.BindTexture(stage, ref); }
void ReleaseTextures() { TheTextureManager.ReleaseTextures(); }
