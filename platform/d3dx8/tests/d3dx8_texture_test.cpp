// D3DX texture creation against a fake device that records what D3DX asks of it: sizes, level
// counts and formats taken from the file or the request, the device's limits, every pixel of
// every level, and errors passed on or reported.
#include <gtest/gtest.h>

#include <stdio.h>

#include <set>
#include <vector>

#include "d3dx8.h"
#include "platform/d3dx8/d3dx8_image.h"
#include "platform/d3dx8/d3dx8_pixels.h"
#include "tests/support/null_device.h"
#include "test_images.h"
#include "tests/support/scratch_folder.h"

namespace {

using testimages::Bytes;
using testimages::TgaKind;

// Formats not listed take two bytes, which fits the 16-bit ones used here, such as R5G6B5 and
// A8L8. Block-compressed formats have no size per pixel, so the FakeTexture constructor sizes
// DXT1, DXT3 and DXT5 by blocks and does not call this for them.
UINT BytesPerPixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_L8:
    case D3DFMT_A8:
    case D3DFMT_R3G3B2:
    case D3DFMT_A4L4: return 1;
    default: return 2;
  }
}

// ---- Fakes ------------------------------------------------------------------------------------

int liveTextures = 0;

// A texture whose levels are plain byte vectors, so a test can read back what was written through
// LockRect. The constructor and destructor keep liveTextures in step, which is how a test sees
// that a texture was released.
struct FakeTexture : public NullTexture {
  struct Level {
    // Pitch is the distance in bytes between rows. For a compressed level a row is a row of
    // blocks, while width and height stay in pixels.
    UINT width, height, pitch;
    std::vector<BYTE> bytes;
  };
  D3DFORMAT format;
  std::vector<Level> levels;
  // The level whose lock is refused; -1 matches no level.
  int failLockAt = -1;
  // Locks still open. It is back at 0 after a load only if the successful locks were matched by
  // unlocks.
  int locked = 0;

  // The count must already be resolved, as 0 would make a texture without levels. Sides halve
  // rounding down and stop at 1, so 8x4 is followed by 4x2, 2x1 and 1x1.
  FakeTexture(UINT w, UINT h, UINT count, D3DFORMAT f) : format(f) {
    ++liveTextures;
    for (UINT i = 0; i < count; ++i) {
      // Rows padded past their pixels, as real pitches are, so that D3DX must honour Pitch. A
      // compressed level has rows of 4 x 4 blocks.
      const bool blocks = f == D3DFMT_DXT1 || f == D3DFMT_DXT3 || f == D3DFMT_DXT5;
      // Partial blocks count as whole ones. A DXT5 level 37 pixels wide has (37 + 3) / 4 = 10
      // blocks of 16 bytes, so 160 bytes in a row and a pitch of 168.
      const UINT rowBytes = blocks ? (w + 3) / 4 * (f == D3DFMT_DXT1 ? 8 : 16) : w * BytesPerPixel(f);
      const UINT pitch = rowBytes + 8, rows = blocks ? (h + 3) / 4 : h;
      // The 0xCD fill marks bytes nobody has written. Tests look for it in the padding, and the
      // compressed JPEG test builds its expected levels on the same fill.
      levels.push_back({w, h, pitch, std::vector<BYTE>(size_t(pitch) * rows, 0xCD)});
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
    }
  }
  ~FakeTexture() override { --liveTextures; }

  STDMETHOD_(DWORD, GetLevelCount)() override { return DWORD(levels.size()); }
  // Format, type, width and height are filled in; the other fields of the description stay zero.
  STDMETHOD(GetLevelDesc)(UINT level, D3DSURFACE_DESC* desc) override {
    if (level >= levels.size()) return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{};
    desc->Format = format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Width = levels[level].width;
    desc->Height = levels[level].height;
    return S_OK;
  }
  // The rectangle and flags are ignored and the whole level is handed out. The refusal comes
  // before the count, so a failed lock leaves nothing to unlock.
  STDMETHOD(LockRect)(UINT level, D3DLOCKED_RECT* rect, CONST RECT*, DWORD) override {
    if (int(level) == failLockAt) return D3DERR_INVALIDCALL;
    ++locked;
    rect->Pitch = INT(levels[level].pitch);
    rect->pBits = levels[level].bytes.data();
    return S_OK;
  }
  STDMETHOD(UnlockRect)(UINT) override {
    --locked;
    return S_OK;
  }

  // Reads a pixel of a four-byte format as 0xAARRGGBB on a little-endian machine. The row offset
  // uses the pitch; width * 4 would land in the padding of the row before.
  uint32_t Pixel32(UINT level, UINT x, UINT y) const {
    const Level& l = levels[level];
    uint32_t v;
    memcpy(&v, &l.bytes[size_t(y) * l.pitch + x * 4], 4);
    return v;
  }
  // Reads a pixel of an uncompressed format as stored. Only the pixel's own bytes are copied into
  // a zeroed value, so on a little-endian machine an R5G6B5 pixel 0xFC00 reads as 0x0000FC00.
  uint32_t Raw(UINT level, UINT x, UINT y) const {
    const Level& l = levels[level];
    uint32_t v = 0;
    memcpy(&v, &l.bytes[size_t(y) * l.pitch + x * BytesPerPixel(format)], BytesPerPixel(format));
    return v;
  }
};

// Answers format checks from the supported set alone, whatever the adapter, usage or resource
// type. An empty set refuses all formats.
struct FakeDirect3D : public NullDirect3D {
  std::set<D3DFORMAT> supported;
  STDMETHOD(CheckDeviceFormat)(UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT format) override {
    return supported.count(format) ? S_OK : D3DERR_NOTAVAILABLE;
  }
};

// Hands out FakeTextures and remembers the arguments of the latest CreateTexture call. Tests set
// caps, d3d and the two failure fields before loading, then compare the recorded request with the
// one they expect.
struct FakeDevice : public NullDevice {
  D3DCAPS8 caps{};
  // The device takes over the reference that new gives and releases it in its destructor.
  FakeDirect3D* d3d = nullptr;  // no format checks without one
  HRESULT failCreate = S_OK;
  int failLockAt = -1;
  // What the last CreateTexture was asked for.
  UINT width = 0, height = 0, levels = 0;
  DWORD usage = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  // Like the unknown format above, this starts at a value no test expects, so a load that never
  // reached CreateTexture cannot pass by accident.
  D3DPOOL pool = D3DPOOL_SYSTEMMEM;
  // Not owned: the reference belongs to whoever received the texture. It dangles once that texture
  // is released, so pixels must be read before the Release.
  FakeTexture* last = nullptr;

  // The defaults allow mipmaps and sides up to 4096 and do not ask for powers of two, so a 13x7
  // image keeps its size unless a test changes the caps.
  FakeDevice() {
    caps.MaxTextureWidth = caps.MaxTextureHeight = 4096;
    caps.TextureCaps = D3DPTEXTURECAPS_MIPMAP;
  }
  ~FakeDevice() override {
    if (d3d) d3d->Release();
  }
  STDMETHOD(GetDeviceCaps)(D3DCAPS8* out) override {
    *out = caps;
    return S_OK;
  }
  STDMETHOD(GetDirect3D)(IDirect3D8** out) override {
    if (!d3d) return E_NOTIMPL;
    // The caller gets a reference of its own and owes a Release. The unsupported-formats test
    // checks that the count returns to 1.
    d3d->AddRef();
    *out = d3d;
    return S_OK;
  }
  STDMETHOD(GetCreationParameters)(D3DDEVICE_CREATION_PARAMETERS* p) override {
    *p = D3DDEVICE_CREATION_PARAMETERS{0, D3DDEVTYPE_HAL, nullptr, 0};
    return S_OK;
  }
  STDMETHOD(GetDisplayMode)(D3DDISPLAYMODE* mode) override {
    *mode = D3DDISPLAYMODE{800, 600, 60, D3DFMT_X8R8G8B8};
    return S_OK;
  }
  STDMETHOD(CreateTexture)(UINT w, UINT h, UINT count, DWORD u, D3DFORMAT f, D3DPOOL p,
                           IDirect3DTexture8** out) override {
    // Recorded before the failure check, so the request can be inspected even when creation is
    // refused.
    width = w, height = h, levels = count, usage = u, format = f, pool = p;
    if (FAILED(failCreate)) return failCreate;
    // A count of 0 means the whole chain: one level plus one for each halving of the longer side.
    // For 13x7 the side goes 13, 6, 3, 1, which makes 4 levels.
    UINT full = 1;
    for (UINT side = w > h ? w : h; side > 1; side >>= 1) ++full;
    last = new FakeTexture(w, h, count == 0 ? full : count, f);
    last->failLockAt = failLockAt;
    *out = last;
    return S_OK;
  }
};

// Creates with the loader's usual arguments; `format`, `size` and `levels` as given.
HRESULT Load(FakeDevice& device, const Bytes& file, IDirect3DTexture8** texture, D3DFORMAT format = D3DFMT_UNKNOWN,
             UINT size = 0, UINT levels = 0, D3DXIMAGE_INFO* info = nullptr, D3DCOLOR colorKey = 0) {
  // The one size serves as both width and height, so a resized texture is square. Zero for size or
  // levels leaves the choice to D3DX, and a zero colour key turns keying off.
  return D3DXCreateTextureFromFileInMemoryEx(&device, file.data(), UINT(file.size()), size, size, levels, 0, format,
                                             D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, colorKey, info, nullptr,
                                             texture);
}

// Red, green and blue are i, 2i and 3i, at most 93, so no channel carries into the next; alpha
// steps by 16 and wraps after 16 pixels. Pixel 17 is 0x10112233. All 32 values differ, so a
// misplaced pixel shows.
const std::vector<uint32_t> kGradient = [] {
  std::vector<uint32_t> p(8 * 4);
  for (uint32_t i = 0; i < p.size(); ++i) p[i] = 0x10000000u * (i % 16) + 0x00010203u * i;
  return p;
}();

// ---- Tests ------------------------------------------------------------------------------------

TEST(TextureFromFile, TakesTheFilesSizeAndBuildsTheWholeChain) {
  FakeDevice device;
  const Bytes file = testimages::MakeTga(8, 4, kGradient, {TgaKind::TrueColour, 32, false, false, 8});
  IDirect3DTexture8* texture = nullptr;
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(Load(device, file, &texture, D3DFMT_UNKNOWN, 0, 0, &info), S_OK);
  EXPECT_EQ(device.width, 8u);
  EXPECT_EQ(device.height, 4u);
  // This is the count as passed to CreateTexture, so 4 rather than 0 shows that D3DX worked out
  // the chain itself.
  EXPECT_EQ(device.levels, 4u);  // 8x4, 4x2, 2x1, 1x1
  EXPECT_EQ(device.format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(device.pool, D3DPOOL_MANAGED);
  // The info describes the file, not the texture; the two agree here because nothing was resized
  // or converted.
  EXPECT_EQ(info.Width, 8u);
  EXPECT_EQ(info.Height, 4u);
  EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
  FakeTexture* fake = device.last;
  for (UINT y = 0; y < 4; ++y)
    for (UINT x = 0; x < 8; ++x) EXPECT_EQ(fake->Pixel32(0, x, y), kGradient[y * 8 + x]);
  EXPECT_EQ(fake->locked, 0);
  // The padding past each row is left as it was.
  EXPECT_EQ(fake->levels[0].bytes[8 * 4], 0xCD);
  texture->Release();
  EXPECT_EQ(liveTextures, 0);
}

// The texture's format and the one reported for the file can differ. A 24-bit TGA is reported as
// R8G8B8 but becomes an X8R8G8B8 texture, and a palette bitmap is reported as P8 but is expanded
// to colours.
TEST(TextureFromFile, UnknownFormatTakesTheFilesOwn) {
  const std::vector<uint32_t> palette = {0xFF000000, 0xFFFFFFFF};
  const std::vector<uint32_t> indexes(32, 1);
  struct Case {
    const char* name;
    Bytes file;
    D3DFORMAT texture;
    D3DFORMAT reported;
  };
  const Case cases[] = {
      {"tga32", testimages::MakeTga(8, 4, kGradient, {TgaKind::TrueColour, 32, false, false, 8}), D3DFMT_A8R8G8B8,
       D3DFMT_A8R8G8B8},
      {"tga24", testimages::MakeTga(8, 4, kGradient, {TgaKind::TrueColour, 24, true, false, 0}), D3DFMT_X8R8G8B8,
       D3DFMT_R8G8B8},
      {"tga16a", testimages::MakeTga(8, 4, kGradient, {TgaKind::TrueColour, 16, false, false, 1}),
       D3DFMT_A1R5G5B5, D3DFMT_A1R5G5B5},
      {"tga16", testimages::MakeTga(8, 4, kGradient, {TgaKind::TrueColour, 16, false, true, 0}), D3DFMT_X1R5G5B5,
       D3DFMT_X1R5G5B5},
      {"tgaGrey", testimages::MakeTga(8, 4, kGradient, {TgaKind::Grey, 8, false, false, 0}), D3DFMT_L8,
       D3DFMT_L8},
      {"bmp8", testimages::MakeBmp(8, 4, 8, false, indexes, palette), D3DFMT_X8R8G8B8, D3DFMT_P8},
      {"bmp24", testimages::MakeBmp(8, 4, 24, false, kGradient), D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8},
      {"jpeg", testimages::MakeJpeg(8, 4, kGradient), D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8},
  };
  for (const Case& c : cases) {
    FakeDevice device;
    IDirect3DTexture8* texture = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(Load(device, c.file, &texture, D3DFMT_UNKNOWN, 0, 0, &info), S_OK) << c.name;
    EXPECT_EQ(device.format, c.texture) << c.name;
    EXPECT_EQ(info.Format, c.reported) << c.name;
    // The unused byte must still be written as opaque. In the files made from the gradient this is
    // pixel 2 * 8 + 3 = 19, whose alpha was 0x30, so 0xFF cannot have come from the source.
    if (c.texture == D3DFMT_X8R8G8B8) {
      EXPECT_EQ(device.last->Pixel32(0, 3, 2) >> 24, 0xFFu) << c.name;
    }
    texture->Release();
  }
}

TEST(TextureFromFile, AnExplicitFormatConverts) {
  // One opaque orange and one half-transparent blue pixel, in every packed format.
  const std::vector<uint32_t> pixels = {0xFFFF8000, 0x800000FF};
  const Bytes file = testimages::MakeTga(2, 1, pixels, {TgaKind::TrueColour, 32, false, true, 8});
  struct Case {
    D3DFORMAT format;
    uint32_t first, second;
  };
  // Unused X bits are expected set: the blue pixel is 0xF00F in X4R4G4B4 but 0x800F in A4R4G4B4,
  // where its alpha of 0x80 is kept. The grey values fit luminance weights of about 0.21, 0.72 and
  // 0.07: orange gives 0.21 * 255 + 0.72 * 128, or 146 = 0x92, and blue gives 18 = 0x12.
  const Case cases[] = {
      {D3DFMT_X8R8G8B8, 0xFFFF8000, 0xFF0000FF}, {D3DFMT_R8G8B8, 0xFF8000, 0x0000FF},
      {D3DFMT_R5G6B5, 0xFC00, 0x001F},           {D3DFMT_X1R5G5B5, 0xFE00, 0x801F},
      {D3DFMT_A1R5G5B5, 0xFE00, 0x801F},         {D3DFMT_A4R4G4B4, 0xFF80, 0x800F},
      {D3DFMT_X4R4G4B4, 0xFF80, 0xF00F},         {D3DFMT_A8, 0xFF, 0x80},
      {D3DFMT_L8, 0x92, 0x12},                   {D3DFMT_A8L8, 0xFF92, 0x8012},
      {D3DFMT_R3G3B2, 0xF0, 0x03},               {D3DFMT_A8R3G3B2, 0xFFF0, 0x8003},
  };
  for (const Case& c : cases) {
    FakeDevice device;
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(Load(device, file, &texture, c.format, 0, 1), S_OK) << c.format;
    EXPECT_EQ(device.format, c.format);
    EXPECT_EQ(device.last->Raw(0, 0, 0), c.first) << "format " << c.format;
    EXPECT_EQ(device.last->Raw(0, 1, 0), c.second) << "format " << c.format;
    texture->Release();
  }
}

TEST(TextureFromFile, MipLevelsAverageTheirParents) {
  FakeDevice device;
  // One-pixel black and white cells: every reduced level is the even grey.
  const Bytes file = testimages::MakeBmp(8, 8, 24, false, testimages::Checkerboard(8, 8, 1, 0xFF000000, 0xFFFFFFFF));
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(Load(device, file, &texture), S_OK);
  ASSERT_EQ(device.last->levels.size(), 4u);
  for (UINT level = 1; level < 4; ++level) {
    const UINT side = 8u >> level;
    for (UINT y = 0; y < side; ++y)
      for (UINT x = 0; x < side; ++x) EXPECT_EQ(device.last->Pixel32(level, x, y), 0xFF808080u) << level;
  }
  texture->Release();

  // Cells of two pixels survive the first reduction unchanged.
  FakeDevice device2;
  // With two-pixel cells a 2x2 block lies inside one cell, so level 1 is a one-pixel checkerboard
  // that starts with black. A reduction shifted by one pixel would mix the colours into grey.
  const Bytes coarse = testimages::MakeBmp(8, 8, 24, false, testimages::Checkerboard(8, 8, 2, 0xFF000000, 0xFFFFFFFF));
  ASSERT_EQ(Load(device2, coarse, &texture), S_OK);
  for (UINT y = 0; y < 4; ++y)
    for (UINT x = 0; x < 4; ++x)
      EXPECT_EQ(device2.last->Pixel32(1, x, y), ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u);
  texture->Release();
}

TEST(TextureFromFile, MipLevelsOfOddSizesAreExactMeansOfTheirParents) {
  // 13 x 7 random pixels: levels 6x3, 3x1 and 1x1, each pixel the rounded mean of the 2x2 (or
  // 2x1) block at twice its position in the level above, channel by channel.
  std::vector<uint32_t> pixels(13 * 7);
  uint32_t seed = 1;
  // A fixed seed gives the same pixels on each run, and the unsigned arithmetic wraps by
  // definition. Alpha is random too, so it is tested as a fourth averaged channel.
  for (uint32_t& p : pixels) p = seed = seed * 1664525u + 1013904223u;
  FakeDevice device;
  const Bytes file = testimages::MakeTga(13, 7, pixels, {TgaKind::TrueColour, 32, false, true, 8});
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(Load(device, file, &texture), S_OK);
  ASSERT_EQ(device.last->levels.size(), 4u);
  for (UINT level = 1; level < 4; ++level) {
    const FakeTexture::Level& above = device.last->levels[level - 1];
    const FakeTexture::Level& here = device.last->levels[level];
    for (UINT y = 0; y < here.height; ++y)
      for (UINT x = 0; x < here.width; ++x) {
        // A parent one pixel wide or high has no second column or row, so the first is used twice.
        // From 3x1 to 1x1 this makes c = a and d = b, and the sum below becomes the rounded mean
        // of two pixels. The last column or row of an odd side is not read: 13 columns give 6 from
        // columns 0 to 11.
        const UINT x1 = above.width > 1 ? 2 * x + 1 : 2 * x, y1 = above.height > 1 ? 2 * y + 1 : 2 * y;
        const uint32_t a = device.last->Pixel32(level - 1, 2 * x, 2 * y), b = device.last->Pixel32(level - 1, x1, 2 * y);
        const uint32_t c = device.last->Pixel32(level - 1, 2 * x, y1), d = device.last->Pixel32(level - 1, x1, y1);
        uint32_t expected = 0;
        // Channels are summed apart so that none spills into its neighbour. Adding 2 before
        // dividing rounds to nearest with halves up: 1, 2, 2, 2 gives 9 / 4 = 2.
        for (int k = 0; k < 32; k += 8)
          expected |= ((((a >> k) & 255) + ((b >> k) & 255) + ((c >> k) & 255) + ((d >> k) & 255) + 2) / 4) << k;
        // The parent is the level as written to the texture, so each step is checked against its
        // real input. The assertion stops at the first wrong pixel instead of reporting hundreds.
        ASSERT_EQ(device.last->Pixel32(level, x, y), expected) << "level " << level << " at " << x << "," << y;
      }
  }
  texture->Release();
}

TEST(TextureFromFile, AnExplicitSizeResamples) {
  FakeDevice device;
  // 4x4 of 2x2 cells shrunk to 2x2 keeps each cell's colour; enlarged to 8x8 each cell doubles.
  const std::vector<uint32_t> cells = testimages::Checkerboard(4, 4, 2, 0xFF204060, 0xFFC0A080);
  const Bytes file = testimages::MakeTga(4, 4, cells, {TgaKind::TrueColour, 32, false, true, 8});
  IDirect3DTexture8* texture = nullptr;
  // Halving both sides puts exactly one 2x2 cell under each output pixel, so the colours must come
  // through unmixed.
  ASSERT_EQ(Load(device, file, &texture, D3DFMT_UNKNOWN, 2, 1), S_OK);
  EXPECT_EQ(device.width, 2u);
  EXPECT_EQ(device.last->Pixel32(0, 0, 0), 0xFF204060u);
  EXPECT_EQ(device.last->Pixel32(0, 1, 0), 0xFFC0A080u);
  EXPECT_EQ(device.last->Pixel32(0, 0, 1), 0xFFC0A080u);
  texture->Release();
  // At 1x1 the two colours cover equal areas. Their channels pair up as 0x20 + 0xC0, 0x40 + 0xA0
  // and 0x60 + 0x80, all 0xE0, so each mean is 0x70.
  ASSERT_EQ(Load(device, file, &texture, D3DFMT_UNKNOWN, 1, 1), S_OK);
  EXPECT_EQ(device.last->Pixel32(0, 0, 0), 0xFF707070u);  // the mean of both colours
  texture->Release();
}

TEST(TextureFromFile, FitsTheDevicesLimits) {
  // A single colour throughout, so resampling must not change it and the pixel checks do not
  // depend on the filter.
  const Bytes wide = testimages::MakeBmp(512, 2, 24, false, std::vector<uint32_t>(1024, 0xFF336699));
  IDirect3DTexture8* texture = nullptr;
  {
    FakeDevice device;
    // Only the width is over its limit, so the height stays 2. The level count follows the reduced
    // size: 256 down to 1 is 9 levels, where 512 would have had 10.
    device.caps.MaxTextureWidth = 256;
    ASSERT_EQ(Load(device, wide, &texture), S_OK);
    EXPECT_EQ(device.width, 256u);
    EXPECT_EQ(device.height, 2u);
    EXPECT_EQ(device.levels, 9u);
    EXPECT_EQ(device.last->Pixel32(0, 255, 1), 0xFF336699u);
    texture->Release();
  }
  {
    FakeDevice device;
    // Sides that are not powers of two go up to the next one, 5 to 8 and 3 to 4. The pixel check
    // at (7, 3) lies outside the 5x3 source, so it shows that the image was stretched over the
    // texture and not just copied into a corner.
    device.caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
    const Bytes odd = testimages::MakeTga(5, 3, std::vector<uint32_t>(15, 0xFF00FF00),
                                          {TgaKind::TrueColour, 24, false, false, 0});
    ASSERT_EQ(Load(device, odd, &texture), S_OK);
    EXPECT_EQ(device.width, 8u);
    EXPECT_EQ(device.height, 4u);
    EXPECT_EQ(device.last->Pixel32(0, 7, 3), 0xFF00FF00u);
    texture->Release();
  }
  {
    FakeDevice device;
    device.caps.TextureCaps = 0;  // no mipmapping: one level whatever was asked
    ASSERT_EQ(Load(device, wide, &texture), S_OK);
    EXPECT_EQ(device.levels, 1u);
    texture->Release();
  }
}

TEST(TextureFromFile, UnsupportedFormatsGiveWayToTheClosestSupported) {
  const Bytes grey = testimages::MakeTga(8, 4, kGradient, {TgaKind::Grey, 8, false, false, 0});
  struct Case {
    D3DFORMAT requested;
    std::set<D3DFORMAT> supported;
    D3DFORMAT chosen;
  };
  // A grey file has no alpha, so without L8 it takes X8R8G8B8 even though A8R8G8B8 is supported
  // too. A1R5G5B5 gives way to A4R4G4B4, which keeps both an alpha channel and the 16-bit size,
  // rather than to the wider A8R8G8B8.
  const Case cases[] = {
      {D3DFMT_UNKNOWN, {D3DFMT_L8, D3DFMT_X8R8G8B8}, D3DFMT_L8},
      {D3DFMT_UNKNOWN, {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}, D3DFMT_X8R8G8B8},
      {D3DFMT_DXT5, {D3DFMT_DXT5, D3DFMT_A8R8G8B8}, D3DFMT_DXT5},
      {D3DFMT_DXT4, {D3DFMT_DXT4, D3DFMT_A8R8G8B8}, D3DFMT_A8R8G8B8},  // premultiplied: never written
      {D3DFMT_A1R5G5B5, {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8}, D3DFMT_A4R4G4B4},
      {D3DFMT_R5G6B5, {D3DFMT_X1R5G5B5}, D3DFMT_X1R5G5B5},
  };
  for (const Case& c : cases) {
    FakeDevice device;
    device.d3d = new FakeDirect3D;
    device.d3d->supported = c.supported;
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(Load(device, grey, &texture, c.requested), S_OK);
    EXPECT_EQ(device.format, c.chosen) << "requested " << c.requested;
    texture->Release();
    // Only the device's own reference is left, so D3DX released the interface it got from
    // GetDirect3D.
    EXPECT_EQ(device.d3d->references, 1u);
  }
}

TEST(TextureFromFile, ColourKeyMakesMatchingPixelsTransparentBlack) {
  FakeDevice device;
  const std::vector<uint32_t> pixels = {0xFFFF00FF, 0xFF123456, 0xFFFF00FF, 0xFF000000};
  const Bytes file = testimages::MakeBmp(2, 2, 24, true, pixels);
  IDirect3DTexture8* texture = nullptr;
  // A format with alpha is requested because a 24-bit bitmap would otherwise become X8R8G8B8,
  // which cannot hold transparency. The key carries alpha 0xFF to match the opaque pixels that
  // such a file decodes to.
  ASSERT_EQ(Load(device, file, &texture, D3DFMT_A8R8G8B8, 0, 1, nullptr, 0xFFFF00FF), S_OK);
  EXPECT_EQ(device.last->Pixel32(0, 0, 0), 0u);
  EXPECT_EQ(device.last->Pixel32(0, 1, 0), 0xFF123456u);
  EXPECT_EQ(device.last->Pixel32(0, 0, 1), 0u);
  texture->Release();
}

TEST(TextureFromFile, FailuresAreReportedAndLeaveNoTexture) {
  const Bytes file = testimages::MakeBmp(4, 4, 24, false, std::vector<uint32_t>(16, 0xFF808080));
  // Starts as a non-null value that is never dereferenced, so the null checks below prove that the
  // loader cleared it.
  IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(1);
  {
    FakeDevice device;
    const Bytes garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    EXPECT_EQ(Load(device, garbage, &texture), D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
  }
  {
    FakeDevice device;  // the device's own failure, out of video memory, reaches the caller
    device.failCreate = D3DERR_OUTOFVIDEOMEMORY;
    EXPECT_EQ(Load(device, file, &texture), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(texture, nullptr);
  }
  {
    FakeDevice device;  // a level that cannot be locked: the half-made texture is released
    // Level 0 of the 4x4 chain can still be locked, so the failure comes when the texture already
    // exists and has to be given back.
    device.failLockAt = 1;
    EXPECT_EQ(Load(device, file, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(liveTextures, 0);
  }
  {
    FakeDevice device;
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(&device, file.data(), UINT(file.size()), 0, 0, 0, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 9, D3DX_DEFAULT, 0, nullptr,
                                                  nullptr, &texture),
              D3DERR_INVALIDCALL);  // no filter 9
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(nullptr, file.data(), UINT(file.size()), 0, 0, 0, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                  nullptr, nullptr, &texture),
              D3DERR_INVALIDCALL);
    // An empty file is reported as a bad call, unlike the unreadable bytes above, which are
    // invalid data.
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(&device, file.data(), 0, &texture), D3DERR_INVALIDCALL);
  }
}

// Noise over gradients, as photographs are; opaque.
std::vector<uint32_t> Photo(uint32_t width, uint32_t height) {
  std::vector<uint32_t> p(size_t(width) * height);
  for (uint32_t i = 0; i < p.size(); ++i) {
    // The multiplication wraps at 32 bits and its top five bits give noise from 0 to 31. For i = 1
    // the noise is 19, so in an image wider than one pixel the second pixel is red 20, green 19,
    // blue 0, or 0xFF141300.
    const uint32_t x = i % width, y = i / width, noise = (i * 2654435761u) >> 27;
    p[i] = 0xFF000000u | (x + noise) % 256 << 16 | (y + noise) % 256 << 8 | (x + y) / 2 % 256;
  }
  return p;
}

// A JPEG compressed in the file's own size has its top level packed while it decodes, on a
// helper thread once there are enough blocks: every level must still equal the encoder's output
// for the decoded chain, whatever the height's remainder by 4 or the decoder's row groups.
TEST(TextureFromFile, CompressedJpegsEqualTheEncodersBlocksOfTheDecodedChain) {
  struct Case {
    uint32_t width, height;
    bool progressive;
    D3DFORMAT format;
  };
  // The first two have 130 x 33 = 4290 and 64 x 65 = 4160 blocks at the top level. The small ones
  // cover images whose sides end inside a block: 6x6 needs 2 x 2 blocks.
  const Case cases[] = {
      {520, 130, false, D3DFMT_DXT5},  // enough blocks for the helper; 130 = 4 · 32 + 2
      {256, 259, true, D3DFMT_DXT1},   // the helper, progressive, 3 rows past the last block row
      {37, 1, false, D3DFMT_DXT5},     // one row
      {1, 37, false, D3DFMT_DXT3},     // one column
      {6, 6, false, D3DFMT_DXT5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const Bytes file = testimages::MakeJpeg(c.width, c.height, Photo(c.width, c.height), 90, c.progressive);
    d3dx8::DecodedImage image;
    // The reference pixels come from a separate full decode, so the overlap of decoding and
    // packing under test cannot affect them.
    ASSERT_TRUE(d3dx8::DecodeImage(file.data(), file.size(), &image));
    FakeDevice device;
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(Load(device, file, &texture, c.format), S_OK);
    // Valid only until the Release below. It supplies the level sizes and pitches, and the
    // expected bytes are built in separate buffers that outlive it.
    const FakeTexture& made = *device.last;
    std::vector<std::vector<BYTE>> expected;
    std::vector<uint32_t> pixels(image.argb.begin(), image.argb.end());
    for (size_t level = 0; level < made.levels.size(); ++level) {
      const FakeTexture::Level& l = made.levels[level];
      if (level > 0) {
        // Each level is halved from the one before it, not from the top image, because rounding at
        // every step makes the two differ. After the swap, pixels holds the current level.
        std::vector<uint32_t> half(size_t(l.width) * l.height);
        d3dx8::HalveImage(pixels.data(), made.levels[level - 1].width, made.levels[level - 1].height, half.data());
        pixels.swap(half);
      }
      // Filled like a fresh FakeTexture, so the padding compares equal and a write past the end of
      // a row shows as a difference.
      expected.emplace_back(l.bytes.size(), 0xCD);
      // The level is packed alone, as a chain of one, over all its block rows; a height of 130
      // gives (130 + 3) / 4 = 33.
      const d3dx8::BlockImage alone{pixels.data(), l.width, l.height, expected.back().data(), l.pitch};
      d3dx8::PackChainRows(&alone, 1, c.format, 0, (l.height + 3) / 4);
    }
    texture->Release();
    // A row packed before it is decoded shows in some loads only.
    for (int run = 0; run < 8; ++run) {
      ASSERT_EQ(Load(device, file, &texture, c.format), S_OK);
      for (size_t level = 0; level < expected.size(); ++level)
        ASSERT_EQ(device.last->levels[level].bytes, expected[level]) << "level " << level << ", load " << run;
      EXPECT_EQ(device.last->locked, 0);
      texture->Release();
    }
  }
}

// A file found unreadable, or a texture that fails, while a compressed texture fills as the
// file decodes: the error the caller would get without the overlap, no texture left behind, and
// the helper stopped before the pixels it reads are freed (a late reader shows under the
// sanitizers when it is caught inside a row).
TEST(TextureFromFile, FailuresWhileAJpegDecodesLeaveNoTexture) {
  const Bytes file = testimages::MakeJpeg(512, 512, Photo(512, 512), 90);
  const Bytes cut(file.begin(), file.begin() + file.size() * 3 / 5);  // inside the scan
  struct Case {
    const Bytes* file;
    HRESULT failCreate;
    int failLockAt;
    HRESULT expected;
  };
  // A damaged file wins over a failed creation, as it would if the file were decoded before the
  // texture was made. The last case refuses level 3, the 64x64 one, of a texture that was created
  // successfully.
  const Case cases[] = {
      {&cut, S_OK, -1, D3DXERR_INVALIDDATA},
      {&cut, D3DERR_OUTOFVIDEOMEMORY, -1, D3DXERR_INVALIDDATA},  // the file's fault comes first
      {&file, D3DERR_OUTOFVIDEOMEMORY, -1, D3DERR_OUTOFVIDEOMEMORY},
      {&file, S_OK, 3, D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    FakeDevice device;
    device.failCreate = c.failCreate;
    device.failLockAt = c.failLockAt;
    // Non-null at the start of each case, so the null check after the load means that the loader
    // cleared it.
    IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(1);
    EXPECT_EQ(Load(device, *c.file, &texture, D3DFMT_DXT5), c.expected);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(liveTextures, 0);
  }
}

TEST(TextureFromFile, FilesOnDiskLoadAsTheirBytesDo) {
  const Bytes bmp = testimages::MakeBmp(4, 2, 24, false, kGradient);
  const std::string bmpPath = ScratchPath("texture_from_disk.bmp");
  FILE* file = fopen(bmpPath.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fwrite(bmp.data(), 1, bmp.size(), file);
  // Closing flushes the buffered bytes; the loader opens the file by name and could otherwise find
  // it short.
  fclose(file);
  FakeDevice device;
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(&device, bmpPath.c_str(), &texture), S_OK);
  EXPECT_EQ(device.width, 4u);
  EXPECT_EQ(device.levels, 3u);
  // The gradient's second pixel has alpha 0x10, which a 24-bit bitmap does not store, so it comes
  // back opaque.
  EXPECT_EQ(device.last->Pixel32(0, 1, 0), 0xFF000000u | (kGradient[1] & 0xFFFFFF));
  texture->Release();
  // A file that cannot be opened gives the same error as one that cannot be decoded. The pointer
  // still holds the released texture's address here, so the null check shows that it was cleared.
  EXPECT_EQ(D3DXCreateTextureFromFileA(&device, "no_such_file.bmp", &texture), D3DXERR_INVALIDDATA);
  EXPECT_EQ(texture, nullptr);
  remove(bmpPath.c_str());
}

TEST(CreateTexture, PassesRenderTargetRequestsThrough) {
  FakeDevice device;
  IDirect3DTexture8* texture = nullptr;
  // A render target has no source image, so the size, usage, format and pool must reach the device
  // unchanged.
  ASSERT_EQ(D3DXCreateTexture(&device, 512, 512, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                              &texture),
            S_OK);
  EXPECT_EQ(device.width, 512u);
  EXPECT_EQ(device.levels, 1u);
  EXPECT_EQ(device.usage, DWORD(D3DUSAGE_RENDERTARGET));
  EXPECT_EQ(device.format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(device.pool, D3DPOOL_DEFAULT);
  texture->Release();

  // No size: 256 square; no format: A8R8G8B8; no level count: the whole chain.
  ASSERT_EQ(D3DXCreateTexture(&device, 0, 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &texture), S_OK);
  EXPECT_EQ(device.width, 256u);
  EXPECT_EQ(device.height, 256u);
  // The chain is resolved before the device is asked: 256 halves eight times to 1, which makes 9
  // levels.
  EXPECT_EQ(device.levels, 9u);
  EXPECT_EQ(device.format, D3DFMT_A8R8G8B8);
  texture->Release();

  device.failCreate = D3DERR_OUTOFVIDEOMEMORY;
  EXPECT_EQ(D3DXCreateTexture(&device, 64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                              &texture),
            D3DERR_OUTOFVIDEOMEMORY);
}

}  // namespace
