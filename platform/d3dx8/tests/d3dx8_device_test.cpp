// D3DX on the real Direct3D 8 stand-in, headless: textures from files filled through the
// device's own locks, drawn back upright, the device's out-of-memory result passed on, and
// assembled shaders created and drawn with. Skipped where no headless device can be made.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>

#include <vector>

#include "d3dx8.h"
#include "test_images.h"

namespace {

using testimages::Bytes;
using testimages::TgaKind;

// Loads images and assembles shaders through D3DX, hands the results to a real device, and checks
// them by reading texture levels or back buffer pixels. DeviceTest makes a device for each test
// and requires that no references to it remain afterwards. The drawing tests clear the target,
// draw one quad as a two-triangle strip, release what they made and then read pixels with
// BackBufferPixel. The back buffer is kSide pixels square, and literal positions such as 56 assume
// that size.
constexpr UINT kSide = 64;

// googletest builds a new fixture object for each test, so render states and bound textures do not
// carry over. TearDown also runs after a skip or a failed SetUp, hence its null checks.
class DeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = pp.BackBufferHeight = kSide;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    // BackBufferPixel locks the back buffer, which Direct3D 8 allows only when this flag was given
    // at creation.
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    if (FAILED(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                  &pp, &device_)))
      device_ = nullptr;
    if (!device_) {
      GTEST_SKIP() << "no headless Direct3D 8 device";
    }
    // The quads must appear whatever their depth, winding or lack of normals, so depth testing,
    // culling and lighting are off.
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  }
  void TearDown() override {
    if (device_) {
      // Release returns the references still held, so a test that forgets to release something
      // that holds the device fails here. The device goes before the IDirect3D8 that created it.
      EXPECT_EQ(device_->Release(), 0u) << "references to the device were left";
    }
    if (d3d_) d3d_->Release();
  }

  // Size and format are left to the file, and levels = 0 asks for the whole mip chain. The managed
  // pool matters because Level locks the texture, which ordinary default-pool textures do not
  // allow.
  HRESULT Load(const Bytes& file, IDirect3DTexture8** texture, UINT levels = 0) {
    return D3DXCreateTextureFromFileInMemoryEx(device_, file.data(), UINT(file.size()), 0, 0, levels, 0,
                                               D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                               nullptr, texture);
  }

  // The back buffer's pixel (x, y) as 0xRRGGBB.
  DWORD BackBufferPixel(UINT x, UINT y) {
    IDirect3DSurface8* back = nullptr;
    // Returned when the buffer cannot be fetched or locked. Its top byte is set, so it can never
    // equal a 24-bit colour that a test expects.
    DWORD pixel = 0xDEADBEEF;
    if (SUCCEEDED(device_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) {
      D3DLOCKED_RECT locked{};
      if (SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        // Pitch is in bytes and may exceed the width, so it is divided by 4 to step in whole
        // pixels. The mask drops the unused X byte.
        pixel = static_cast<const DWORD*>(locked.pBits)[y * (locked.Pitch / 4) + x] & 0xFFFFFF;
        back->UnlockRect();
      }
      back->Release();
    }
    return pixel;
  }

  IDirect3D8* d3d_ = nullptr;
  IDirect3DDevice8* device_ = nullptr;
};

// Reads one texel of a 32-bit texture and returns its top byte as stored, so callers with X8R8G8B8
// data mask it off. If the lock fails, the masked marker is 0xADBEEF, which matches none of the
// expected colours.
DWORD Level(IDirect3DTexture8* texture, UINT level, UINT x, UINT y) {
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) return 0xDEADBEEF;
  const DWORD pixel = static_cast<const DWORD*>(locked.pBits)[y * (locked.Pitch / 4) + x];
  texture->UnlockRect(level);
  return pixel;
}

// Halving from 32 down to 1 gives six levels. Each level 1 texel averages two black and two white
// ones, 510 / 4 = 127.5, rounded up to 0x80; the smaller levels then average equal greys and stay
// at 0x80.
TEST_F(DeviceTest, CheckerboardMipChainIsFilledThroughTheDevicesLocks) {
  const Bytes file = testimages::MakeBmp(32, 32, 24, false, testimages::Checkerboard(32, 32, 1, 0xFF000000, 0xFFFFFFFF));
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(Load(file, &texture), S_OK);
  ASSERT_EQ(texture->GetLevelCount(), 6u);
  D3DSURFACE_DESC desc{};
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(Level(texture, 0, 0, 0) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(Level(texture, 0, 1, 0) & 0xFFFFFF, 0xFFFFFFu);
  for (UINT level = 1; level < 6; ++level) {
    const UINT side = 32u >> level;
    for (UINT y = 0; y < side; ++y)
      for (UINT x = 0; x < side; ++x) ASSERT_EQ(Level(texture, level, x, y) & 0xFFFFFF, 0x808080u) << level;
  }
  texture->Release();
}

TEST_F(DeviceTest, ACheckerboardDrawnSmallSamplesItsGreyMipLevel) {
  // 32 x 32 one-pixel cells drawn on 8 x 8 pixels: the sampler picks level 2, all mid grey.
  const Bytes file = testimages::MakeBmp(32, 32, 24, false, testimages::Checkerboard(32, 32, 1, 0xFF000000, 0xFFFFFFFF));
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(Load(file, &texture), S_OK);
  struct Vertex {
    float x, y, z, rhw, u, v;
  };
  // The vertices are already in screen space, so the quad covers pixels 8 to 15 both ways. That
  // puts 32 texels on 8 pixels, four per pixel, and log2(4) = 2 is the level.
  const Vertex quad[] = {{8, 8, 0.5f, 1, 0, 0}, {16, 8, 0.5f, 1, 1, 0}, {8, 16, 0.5f, 1, 0, 1}, {16, 16, 0.5f, 1, 1, 1}};
  // The red clear makes an undrawn pixel differ from the expected grey.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  device_->BeginScene();
  device_->SetTexture(0, texture);
  // Point filtering reads a single texel without blending, so level 0 could give only black or
  // white, never grey.
  device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  device_->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
  device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
  device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
  device_->EndScene();
  // The device holds a reference to a bound texture, so it is unbound before the test drops its
  // own.
  device_->SetTexture(0, nullptr);
  texture->Release();
  for (UINT y = 8; y < 16; ++y)
    for (UINT x = 8; x < 16; ++x) EXPECT_EQ(BackBufferPixel(x, y), 0x808080u) << x << "," << y;
}

TEST_F(DeviceTest, TexturesAreDrawnUprightWhicheverWayTheFileStoresRows) {
  // Top half red, bottom half blue, stored bottom-up and top-down.
  std::vector<uint32_t> pixels(16 * 16);
  // The array runs from the top row down, so its first 128 of 256 pixels are the upper eight rows.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = i < pixels.size() / 2 ? 0xFFFF0000 : 0xFF0000FF;
  struct Vertex {
    float x, y, z, rhw, u, v;
  };
  const float s = float(kSide);
  const Vertex quad[] = {{0, 0, 0.5f, 1, 0, 0}, {s, 0, 0.5f, 1, 1, 0}, {0, s, 0.5f, 1, 0, 1}, {s, s, 0.5f, 1, 1, 1}};
  for (bool topDown : {false, true}) {
    const Bytes file = testimages::MakeTga(16, 16, pixels, {TgaKind::TrueColour, 24, false, topDown, 0});
    IDirect3DTexture8* texture = nullptr;
    // One level is enough because 16 texels are stretched over 64 pixels and no smaller level is
    // wanted.
    ASSERT_EQ(Load(file, &texture, 1), S_OK);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    device_->BeginScene();
    device_->SetTexture(0, texture);
    device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    device_->EndScene();
    device_->SetTexture(0, nullptr);
    texture->Release();
    // Row 4 and row 59 lie far from the colour change at row 32, so filtering at the boundary
    // cannot affect them. A loader that ignored the file's row order would swap the two colours in
    // one of the passes.
    EXPECT_EQ(BackBufferPixel(kSide / 2, 4), 0xFF0000u) << "top, file top-down " << topDown;
    EXPECT_EQ(BackBufferPixel(kSide / 2, kSide - 5), 0x0000FFu) << "bottom, file top-down " << topDown;
  }
}

// Four opaque quadrants and a gradient of alpha, compressed by D3DX and drawn by the device:
// each format gives back the colours (within S3TC's 5-6-5 precision) and its kind of alpha.
TEST_F(DeviceTest, CompressedTexturesDrawWhatTheFileHolds) {
  std::vector<uint32_t> pixels(16 * 16);
  const uint32_t quadrant[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  for (UINT y = 0; y < 16; ++y)
    for (UINT x = 0; x < 16; ++x) {
      const uint32_t alpha = x < 8 ? 0xFF : 0x80;  // opaque left, half right
      // The index picks red, green, blue and white for top left, top right, bottom left and bottom
      // right. Quadrants of 8 x 8 line up with the 4 x 4 blocks, so each block holds a single
      // colour and alpha.
      pixels[y * 16 + x] = (alpha << 24) | quadrant[(y / 8) * 2 + x / 8];
    }
  const Bytes file = testimages::MakeTga(16, 16, pixels, {TgaKind::TrueColour, 32, false, true, 8});
  struct Vertex {
    float x, y, z, rhw, u, v;
  };
  const float s = float(kSide);
  const Vertex quad[] = {{0, 0, 0.5f, 1, 0, 0}, {s, 0, 0.5f, 1, 1, 0}, {0, s, 0.5f, 1, 0, 1}, {s, s, 0.5f, 1, 1, 1}};
  struct Case {
    D3DFORMAT format;
    bool keepsAlpha;
  } cases[] = {{D3DFMT_DXT1, false}, {D3DFMT_DXT3, true}, {D3DFMT_DXT5, true}};
  // The tolerance of 10 per channel covers 5-6-5 rounding and the four-bit alpha of DXT3, where
  // 0x80 can only become 0x77 or 0x88, at most 9 away.
  auto near = [](DWORD got, DWORD want) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 10) return false;
    return true;
  };
  for (const Case& c : cases) {
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, file.data(), UINT(file.size()), 0, 0, 1, 0, c.format,
                                                  D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                  &texture),
              S_OK);
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, c.format);
    // 16 x 16 texels are 16 blocks: 128 bytes at 8 per block for DXT1, 256 at 16 per block for the
    // others.
    EXPECT_EQ(desc.Size, 16u / 4 * 16 / 4 * (c.format == D3DFMT_DXT1 ? 8 : 16));
    // Over black, alpha-blended: a half-transparent texel shows at half its colour.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device_->BeginScene();
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device_->SetTexture(0, texture);
    // Colour and alpha are taken from the texture alone, since the vertices carry no diffuse
    // colour to modulate with.
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    device_->EndScene();
    device_->SetTexture(0, nullptr);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    texture->Release();
    // The alpha of the right half as the format keeps it. DXT1 is expected to store 0x80 as
    // opaque, so its colours come through unscaled; otherwise a channel of 255 becomes 255 * 128 /
    // 255 = 128 over the black clear.
    const DWORD half = c.keepsAlpha ? 0x80 : 0xFF;
    auto scaled = [&](DWORD colour) {
      DWORD out = 0;
      for (int shift = 0; shift < 24; shift += 8) out |= (((colour >> shift) & 0xFF) * half / 255) << shift;
      return out;
    };
    // Pixels 8 and 56 map to texels 2 and 14, well inside each quadrant. The left pair is opaque,
    // so its colours are not scaled.
    EXPECT_TRUE(near(BackBufferPixel(8, 8), 0xFF0000)) << c.format << std::hex << " " << BackBufferPixel(8, 8);
    EXPECT_TRUE(near(BackBufferPixel(8, 56), 0x0000FF)) << c.format;
    EXPECT_TRUE(near(BackBufferPixel(56, 8), scaled(0x00FF00))) << c.format << std::hex << " " << BackBufferPixel(56, 8);
    EXPECT_TRUE(near(BackBufferPixel(56, 56), scaled(0xFFFFFF))) << c.format;
  }
}

TEST_F(DeviceTest, TheDevicesOutOfVideoMemoryReachesTheCaller) {
  const Bytes file = testimages::MakeBmp(256, 256, 24, false, std::vector<uint32_t>(256 * 256, 0xFF336699));
  // The top level alone needs 256 * 256 * 4 bytes = 256K, four times the limit. The device already
  // exists at this point, so the test relies on the limit being consulted when a texture is
  // created.
  setenv("BRENNMOOR_D3D8_TEXTURE_MEMORY", "64K", 1);
  // A non-null dummy value shows that the failed load resets the caller's pointer.
  IDirect3DTexture8* texture = reinterpret_cast<IDirect3DTexture8*>(1);
  const HRESULT hr = Load(file, &texture);
  // The limit is lifted before the checks, because the second load below must succeed and later
  // tests share the process environment.
  unsetenv("BRENNMOOR_D3D8_TEXTURE_MEMORY");
  EXPECT_EQ(hr, D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(texture, nullptr);
  ASSERT_EQ(Load(file, &texture), S_OK);  // and within the budget it works
  texture->Release();
}

// Direct3D 8 places render targets only in the default pool, so the usage and pool must reach the
// device unchanged for this to succeed.
TEST_F(DeviceTest, RenderTargetTexturesComeFromTheDevice) {
  IDirect3DTexture8* target = nullptr;
  ASSERT_EQ(D3DXCreateTexture(device_, 32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target),
            S_OK);
  D3DSURFACE_DESC desc{};
  target->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 32u);
  EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_RENDERTARGET));
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(target->GetLevelCount(), 1u);
  target->Release();
}

TEST_F(DeviceTest, AssembledShadersAreCreatedAndDrawWithTheirConstants) {
  const char source[] =
      "vs.1.1\n"
      "mov oPos, v0\n"
      "mov a0.x, c0.w        ; 1.0: selects c[a0.x + 1] = c2\n"
      "mul r0, v5, c[a0.x + 1]\n"
      "rcp r1.x, c1.x        ; 1 / 4\n"
      "mad oD0, r0, c1.y, r1.x\n";
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  ASSERT_EQ(D3DXAssembleShader(source, sizeof(source) - 1, 0, nullptr, &code, &errors), S_OK)
      << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
  // Position goes to v0 and colour to v5, the registers the source reads. A FLOAT3 input gets w =
  // 1, so the positions serve directly as clip coordinates.
  const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(5, D3DVSDT_D3DCOLOR),
                               D3DVSD_END()};
  DWORD shader = 0;
  ASSERT_EQ(device_->CreateVertexShader(declaration, static_cast<const DWORD*>(code->GetBufferPointer()), &shader, 0),
            S_OK);
  // The device must have its own copy of the function by now, since the drawing happens after this
  // release.
  code->Release();
  // c0.w = 1 is the index, c1 holds the 4 that rcp inverts and the 0.5 scale, and c2 is the colour
  // reached through a0.x.
  const float constants[3][4] = {{0, 0, 0, 1}, {4, 0.5f, 0, 0}, {1, 0.5f, 0, 1}};
  device_->SetVertexShaderConstant(0, constants, 3);
  struct Vertex {
    float x, y, z;
    DWORD colour;
  };
  // White vertices: oD0 = white * c2 * 0.5 + 0.25 = (0.75, 0.5, 0.25).
  const Vertex quad[] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {1, 1, 0.5f, 0xFFFFFFFF}, {-1, -1, 0.5f, 0xFFFFFFFF},
                         {1, -1, 0.5f, 0xFFFFFFFF}};
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  device_->BeginScene();
  device_->SetVertexShader(shader);
  device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
  device_->EndScene();
  // Another vertex shader is selected first, so that the one being deleted is no longer current.
  device_->SetVertexShader(D3DFVF_XYZ);
  device_->DeleteVertexShader(shader);
  const DWORD pixel = BackBufferPixel(kSide / 2, kSide / 2);
  // 0.75, 0.5 and 0.25 of 255 are 191.25, 127.5 and 63.75; the margin of 1 allows for either
  // rounding.
  EXPECT_NEAR(int(pixel >> 16), 191, 1);
  EXPECT_NEAR(int((pixel >> 8) & 255), 128, 1);
  EXPECT_NEAR(int(pixel & 255), 64, 1);
}

// No SetVertexShaderConstant call is made, so the drawn colour can only come from the def tokens
// in the declaration.
TEST_F(DeviceTest, DefConstantsTravelInTheDeclarationAsDirect3D8Wants) {
  const char source[] = "vs.1.1\ndef c3, 0.25, 0.5, 0.75, 1\nmov oPos, v0\nmov oD0, c3\n";
  ID3DXBuffer *code = nullptr, *constants = nullptr;
  ASSERT_EQ(D3DXAssembleShader(source, sizeof(source) - 1, 0, &constants, &code, nullptr), S_OK);
  ASSERT_NE(constants, nullptr);
  std::vector<DWORD> declaration = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3)};
  const DWORD* tokens = static_cast<const DWORD*>(constants->GetBufferPointer());
  // The def words, a header and four floats, must go in before D3DVSD_END, which ends the
  // declaration. They are copied, so the buffer can be released before the shader is created.
  declaration.insert(declaration.end(), tokens, tokens + constants->GetBufferSize() / 4);
  declaration.push_back(D3DVSD_END());
  constants->Release();
  DWORD shader = 0;
  ASSERT_EQ(device_->CreateVertexShader(declaration.data(), static_cast<const DWORD*>(code->GetBufferPointer()),
                                        &shader, 0),
            S_OK);
  code->Release();
  const float quad[4][3] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  device_->BeginScene();
  device_->SetVertexShader(shader);
  device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(quad[0]));
  device_->EndScene();
  device_->SetVertexShader(D3DFVF_XYZ);
  device_->DeleteVertexShader(shader);
  const DWORD pixel = BackBufferPixel(kSide / 2, kSide / 2);
  // c3 = (0.25, 0.5, 0.75) reaches the screen as about 64, 128 and 191, rising from red to blue,
  // so swapped channels would be noticed.
  EXPECT_NEAR(int(pixel >> 16), 64, 1);
  EXPECT_NEAR(int((pixel >> 8) & 255), 128, 1);
  EXPECT_NEAR(int(pixel & 255), 191, 1);
}

}  // namespace
