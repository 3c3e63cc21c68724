// Texture manager: one program-wide table of Direct3D textures made from image files in memory,
// de-duplicated by (name, folder), with a compressed format where the device has one and a smaller
// 16-bit retry when creation fails. Textures live in the managed pool and survive device resets.
#pragma once

#include <d3d8.h>
#include <stdint.h>
#include <windows.h>

// What an owner keeps for its texture; index -1 means no texture (binds none).
struct TextureRef {
  char path[128] = {};  // free for the owner (some keep the archive path here before loading)
  char name[128] = {};  // the file name the texture was loaded under
  int32_t index = -1;   // slot in the texture manager
};

struct TextureEntry {
  IDirect3DTexture8* texture;  // NULL when creation failed or after release
  char name[128];
  char folder[128];
  bool loaded;
};

class TextureManager {
 public:
  static constexpr int kCapacity = 1000;

  void InitTextures(IDirect3D8* d3d, IDirect3DDevice8* device, D3DFORMAT adapterFormat, HWND window);
  TextureRef LoadTexture(const void* data, UINT size, const char* name, const char* folder);
  void BindTexture(DWORD stage, const TextureRef& ref) const;
  void ReleaseTextures();

  bool compressionAvailable = false;
  bool compressionAllowed = true;
  D3DFORMAT compressedFormat = D3DFMT_UNKNOWN;
  D3DFORMAT fallbackFormat = D3DFMT_R5G6B5;
  int maxTextureWidth = 0;
  int count = 0;
  TextureEntry entries[kCapacity] = {};
  HWND window = nullptr;
  IDirect3DDevice8* device = nullptr;
};

// The program-wide instance and the operations every drawing part calls on it.
extern TextureManager TheTextureManager;

void InitTextures(IDirect3D8* d3d, IDirect3DDevice8* device, D3DFORMAT adapterFormat, HWND window);
// The caller keeps the bytes; name is the file name ("grass5.tga"), folder the archive folder
// ("Texture\") or "". A slot whose creation failed still has a valid index and binds NULL.
TextureRef LoadTexture(const void* data, UINT size, const char* name, const char* folder);
void BindTexture(DWORD stage, const TextureRef& ref);
void ReleaseTextures();
