// The device of the texture fuzz target: textures whose levels are plain heap blocks of exactly
// their rows (the sanitizers see every write past a level), a capability record like our
// device's, and every format D3DX can pack accepted.
#pragma once

#include <vector>

#include "platform/d3dx8/d3dx8_pixels.h"
#include "tests/support/null_device.h"

class MemoryTexture final : public NullTexture {
 public:
  MemoryTexture(UINT width, UINT height, UINT levels, D3DFORMAT format) : format_(format) {
    for (UINT i = 0; i < levels; ++i) {
      const bool blocks = d3dx8::IsBlockFormat(format);
      // Block formats store rows of 4 x 4 blocks, so both sides round up: a DXT1 level 6 wide and
      // 5 high has a pitch of 2 * 8 = 16 bytes and 2 rows, and a 1 x 1 level still takes one whole
      // block.
      const UINT pitch = blocks ? (width + 3) / 4 * (format == D3DFMT_DXT1 ? 8 : 16)
                                : width * d3dx8::PackedPixelBytes(format);
      const UINT rows = blocks ? (height + 3) / 4 : height;
      levels_.push_back({width, height, pitch, std::vector<BYTE>(size_t(pitch) * rows)});
      // Each side halves on its own and stops at 1, so 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x
      // 1.
      width = width > 1 ? width / 2 : 1;
      height = height > 1 ? height / 2 : 1;
    }
  }
  STDMETHOD_(DWORD, GetLevelCount)() override { return DWORD(levels_.size()); }
  STDMETHOD(GetLevelDesc)(UINT level, D3DSURFACE_DESC* desc) override {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{};
    desc->Format = format_;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Pool = D3DPOOL_MANAGED;
    desc->Width = levels_[level].width;
    desc->Height = levels_[level].height;
    return S_OK;
  }
  // The rectangle and flags are ignored: a lock gives the start of the whole level. The pointer
  // outlasts UnlockRect, since levels_ does not change after construction.
  STDMETHOD(LockRect)(UINT level, D3DLOCKED_RECT* rect, CONST RECT*, DWORD) override {
    if (level >= levels_.size()) return D3DERR_INVALIDCALL;
    rect->Pitch = INT(levels_[level].pitch);
    rect->pBits = levels_[level].bytes.data();
    return S_OK;
  }
  STDMETHOD(UnlockRect)(UINT level) override { return level < levels_.size() ? S_OK : D3DERR_INVALIDCALL; }

 private:
  struct Level {
    UINT width, height, pitch;
    std::vector<BYTE> bytes;
  };
  D3DFORMAT format_;
  std::vector<Level> levels_;
};

class MemoryTextureDevice final : public NullDevice {
 public:
  // `powerOfTwo`: the device wants power-of-two sides, as older cards do.
  explicit MemoryTextureDevice(bool powerOfTwo) {
    caps_.MaxTextureWidth = caps_.MaxTextureHeight = 4096;
    // The power-of-two wish is only reported here; CreateTexture does not test for it.
    caps_.TextureCaps = D3DPTEXTURECAPS_MIPMAP | (powerOfTwo ? D3DPTEXTURECAPS_POW2 : 0);
  }
  STDMETHOD(GetDeviceCaps)(D3DCAPS8* out) override {
    *out = caps_;
    return S_OK;
  }
  STDMETHOD(CreateTexture)(UINT w, UINT h, UINT levels, DWORD, D3DFORMAT format, D3DPOOL,
                           IDirect3DTexture8** out) override {
    if (w == 0 || h == 0 || w > caps_.MaxTextureWidth || h > caps_.MaxTextureHeight) return D3DERR_INVALIDCALL;
    UINT full = 1;
    // Counts the halvings of the longer side down to 1, plus the top level: 300 x 20 gives 9.
    for (UINT side = w > h ? w : h; side > 1; side >>= 1) ++full;
    // Zero asks for the whole chain, and a larger count is cut to it, so no chain repeats its 1 x
    // 1 level.
    if (levels == 0 || levels > full) levels = full;
    *out = new MemoryTexture(w, h, levels, format);
    return S_OK;
  }

 private:
  D3DCAPS8 caps_{};
};
