// The fixed-function pipeline against the Direct3D 8 rules: pixel coverage of pre-transformed
// vertices, culling, depth, blending, alpha test, lighting, texture stages, fog and the
// program cache. Expected values are computed from the Direct3D formulas.
#include <d3d8.h>

#include <cmath>

#include "d3d8_test_device.h"
#include "d3d8_test_hooks.h"

namespace {

// Renders small scenes and compares pixels with values worked out on the CPU from the Direct3D
// formulas. Each test sets its states on a fresh HeadlessDevice, draws through DrawScreenQuad,
// DrawLitQuad or a vertex buffer of its own, and reads the result with Pixel or Pixels.
// Comparisons are exact where the arithmetic is, and otherwise allow one or two steps of 255 for
// rounding. States stay set between draws within a test, so the order of the steps matters there.
// These small helpers take colours apart and pack values for the checks and states.
DWORD Rgb(DWORD c) { return c & 0xFFFFFF; }

// Render states are DWORDs, so float states such as FOGSTART take the bit pattern rather than the
// converted number: 2.0f is passed as 0x40000000, not as 2. Copying the bytes gets it without
// aliasing a float as an integer.
DWORD Bits(float f) {
  DWORD d;
  memcpy(&d, &f, sizeof d);
  return d;
}

// The shift picks the channel of an A8R8G8B8 colour: 24 alpha, 16 red, 8 green, 0 blue.
// Channel(0x60C04020, 16) is 0xC0. The int result lets tests subtract without wrapping below zero.
int Channel(DWORD c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// A texture of w x h A8R8G8B8 texels from a row-major table, rows top first.
IDirect3DTexture8* MakeTexture(IDirect3DDevice8* device, UINT w, UINT h, const std::vector<DWORD>& texels,
                               UINT levels = 1) {
  IDirect3DTexture8* texture = nullptr;
  if (FAILED(device->CreateTexture(w, h, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture))) return nullptr;
  D3DLOCKED_RECT lr;
  if (SUCCEEDED(texture->LockRect(0, &lr, nullptr, 0))) {
    // The table is tightly packed but locked rows are Pitch bytes apart, so each row is copied
    // separately. The table must hold w * h texels, and only level 0 is filled, whatever the level
    // count.
    for (UINT y = 0; y < h; ++y) memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch, &texels[y * w], w * 4);
    texture->UnlockRect(0);
  }
  return texture;
}

TEST(PretransformedVertices, CoverExactlyThePixelsWhoseCentresTheyEnclose) {
  HeadlessDevice d(16, 16);
  ASSERT_NE(d.device, nullptr);
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  // Direct3D 8 pixel centres sit on integer coordinates: x 2..6, y 3..7 covers columns 2..5, rows 3..6.
  ASSERT_EQ(DrawScreenQuad(d.device, 2.f, 3.f, 6.f, 7.f, 0xFFFFFFFF), D3D_OK);
  const std::vector<DWORD> px = d.Pixels();
  int covered = 0;
  for (UINT y = 0; y < 16; ++y)
    for (UINT x = 0; x < 16; ++x) {
      // The range is half open: a centre on the left or top edge counts as covered, one on the
      // right or bottom edge does not. Column 2 is therefore in and column 6 out, and neighbouring
      // quads that share an edge draw no pixel twice.
      const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
      EXPECT_EQ(px[y * 16 + x], inside ? 0xFFFFFFu : 0u) << x << "," << y;
      covered += px[y * 16 + x] != 0;
    }
  EXPECT_EQ(covered, 16);
}

TEST(Culling, DefaultCullsCounterClockwiseAndEachModeKeepsItsWinding) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  struct Case {
    DWORD cull;
    bool mirrored;  // the quad's vertices in counter-clockwise order
    bool drawn;
  } cases[] = {{D3DCULL_CCW, false, true}, {D3DCULL_CCW, true, false}, {D3DCULL_CW, false, false},
               {D3DCULL_CW, true, true},   {D3DCULL_NONE, false, true}, {D3DCULL_NONE, true, true}};
  DWORD cull = 0;
  d.device->GetRenderState(D3DRS_CULLMODE, &cull);
  EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW));
  for (const Case& c : cases) {
    // Clearing to black before each case makes any non-zero pixel proof that this case's quad was
    // drawn.
    d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    d.device->SetRenderState(D3DRS_CULLMODE, c.cull);
    std::vector<ScreenVertex> quad = ScreenQuad(0, 0, 8, 8, 0xFFFFFFFF);
    // Exchanging the second and third strip vertices mirrors the order in both triangles while the
    // quad still covers the same area, so only culling can make a difference.
    if (c.mirrored) std::swap(quad[1], quad[2]);
    IDirect3DVertexBuffer8* vb = MakeBuffer(d.device, quad, kScreenFvf);
    d.device->SetVertexShader(kScreenFvf);
    d.device->SetStreamSource(0, vb, sizeof(ScreenVertex));
    d.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    d.device->SetStreamSource(0, nullptr, 0);
    vb->Release();
    EXPECT_EQ(d.Pixel(4, 4) != 0, c.drawn) << "cull " << c.cull << " mirrored " << c.mirrored;
  }
}

TEST(DepthBuffer, TestsLessEqualAndWritesOnlyWhenEnabled) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
  DrawScreenQuad(d.device, 0, 0, 8, 8, 0xFFFF0000, 0.3f);
  DrawScreenQuad(d.device, 0, 0, 8, 8, 0xFF00FF00, 0.6f);  // behind: hidden
  EXPECT_EQ(d.Pixel(4, 4), 0xFF0000u);
  DrawScreenQuad(d.device, 0, 0, 8, 8, 0xFF00FF00, 0.3f);  // equal depth passes LESSEQUAL
  EXPECT_EQ(d.Pixel(4, 4), 0x00FF00u);
  // With writes off, blue at 0.1 passes the test but must leave 0.3 stored. The yellow quad at 0.2
  // then tells the two apart: it passes against 0.3 and would be hidden if 0.1 had been stored.
  d.device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  DrawScreenQuad(d.device, 0, 0, 8, 8, 0xFF0000FF, 0.1f);  // drawn, depth kept at 0.3
  EXPECT_EQ(d.Pixel(4, 4), 0x0000FFu);
  d.device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  DrawScreenQuad(d.device, 0, 0, 8, 8, 0xFFFFFF00, 0.2f);
  EXPECT_EQ(d.Pixel(4, 4), 0xFFFF00u);
  // Depth 0.9 lies behind the stored 0.2, so this quad can appear only because the test is off.
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  DrawScreenQuad(d.device, 0, 0, 8, 8, 0xFF00FFFF, 0.9f);
  EXPECT_EQ(d.Pixel(4, 4), 0x00FFFFu);
}

// Factor of one blend mode for a channel: s = source colour, a = source alpha, dc = dest.
float Factor(DWORD blend, float s, float a, float dc, float da) {
  switch (blend) {
    case D3DBLEND_ZERO: return 0.f;
    case D3DBLEND_ONE: return 1.f;
    case D3DBLEND_SRCCOLOR: return s;
    case D3DBLEND_INVSRCCOLOR: return 1.f - s;
    case D3DBLEND_SRCALPHA: return a;
    case D3DBLEND_INVSRCALPHA: return 1.f - a;
    case D3DBLEND_DESTALPHA: return da;
    case D3DBLEND_INVDESTALPHA: return 1.f - da;
    case D3DBLEND_DESTCOLOR: return dc;
    case D3DBLEND_INVDESTCOLOR: return 1.f - dc;
    // This is the rule for the colour channels. With a destination alpha of 1 it gives min(a, 0) =
    // 0, so the source vanishes in these tests.
    case D3DBLEND_SRCALPHASAT: return std::min(a, 1.f - da);
  }
  // Reached by values that are not a factor on their own, such as the two BOTH modes, which the
  // caller must first turn into a pair of plain factors.
  return -1.f;
}

TEST(Blending, EveryFactorOnKnownColours) {
  HeadlessDevice d(4, 4);
  ASSERT_NE(d.device, nullptr);
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  d.device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  const DWORD dest = 0xFF3080C0, source = 0x60C04020;  // source alpha 0x60
  const float sa = 0x60 / 255.f, da = 1.f;              // X8R8G8B8 reads alpha as 1
  // The loops rely on the D3DBLEND values being consecutive. They run 13 source modes against 11
  // destination modes, 143 pairs, and clear before each so that every result starts from the same
  // destination colour.
  for (DWORD src = D3DBLEND_ZERO; src <= D3DBLEND_BOTHINVSRCALPHA; ++src) {
    for (DWORD dst = D3DBLEND_ZERO; dst <= D3DBLEND_SRCALPHASAT; ++dst) {
      d.device->Clear(0, nullptr, D3DCLEAR_TARGET, dest, 1.f, 0);
      d.device->SetRenderState(D3DRS_SRCBLEND, src);
      d.device->SetRenderState(D3DRS_DESTBLEND, dst);
      DrawScreenQuad(d.device, 0, 0, 4, 4, source);
      DWORD s = src, t = dst;
      // The BOTH modes are given as the source blend but fix both factors, so the destination
      // blend set for this pass must have no effect and t is replaced as well.
      if (src == D3DBLEND_BOTHSRCALPHA) s = D3DBLEND_SRCALPHA, t = D3DBLEND_INVSRCALPHA;
      if (src == D3DBLEND_BOTHINVSRCALPHA) s = D3DBLEND_INVSRCALPHA, t = D3DBLEND_SRCALPHA;
      const DWORD got = d.Pixel(1, 1);
      for (int shift = 0; shift < 24; shift += 8) {
        const float sc = Channel(source, shift) / 255.f, dc = Channel(dest, shift) / 255.f;
        // For SRCALPHA with INVSRCALPHA the red channel is 192 * 0.376 + 48 * 0.624, about 102.
        // The source channel doubles as the source colour factor, since SRCCOLOR works channel by
        // channel.
        const float value = sc * Factor(s, sc, sa, dc, da) + dc * Factor(t, sc, sa, dc, da);
        const int expected = static_cast<int>(std::lround(std::clamp(value, 0.f, 1.f) * 255.f));
        EXPECT_NEAR(Channel(got, shift), expected, 2) << "src " << src << " dest " << dst << " shift " << shift;
      }
    }
  }
}

TEST(AlphaTest, CutsOffBelowTheReferenceIn8BitPrecision) {
  HeadlessDevice d(8, 2);
  ASSERT_NE(d.device, nullptr);
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  d.device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  d.device->SetRenderState(D3DRS_ALPHAREF, 48);
  d.device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  // 47, 48 and 49 surround the reference, so a comparison that is off by a single 8-bit step would
  // show; 0 and 255 cover the ends.
  const DWORD alphas[] = {0, 47, 48, 49, 255};
  // Each alpha gets a column of its own, one pixel wide. The colour is white and blending is off,
  // so a pixel that passes is non-zero whatever its alpha.
  for (int i = 0; i < 5; ++i)
    DrawScreenQuad(d.device, static_cast<float>(i), 0, static_cast<float>(i + 1), 2, (alphas[i] << 24) | 0xFFFFFF);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d.Pixel(i, 1) != 0, alphas[i] >= 48) << "alpha " << alphas[i];
  // LESS keeps the complement.
  d.device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
  d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  for (int i = 0; i < 5; ++i)
    DrawScreenQuad(d.device, static_cast<float>(i), 0, static_cast<float>(i + 1), 2, (alphas[i] << 24) | 0xFFFFFF);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d.Pixel(i, 1) != 0, alphas[i] < 48) << "alpha " << alphas[i];
}

// The colour must stay the last member: without it, the first 24 bytes are a complete vertex of
// position and normal, which DrawLitQuad relies on.
struct LitVertex {
  float x, y, z, nx, ny, nz;
  DWORD color;
};

// A full-screen lit quad in clip space (identity transforms), facing the viewer.
void DrawLitQuad(IDirect3DDevice8* device, bool withColor, DWORD color, float normalLength) {
  // The viewer looks along +z, so a normal facing it points to -z. Its length is the caller's
  // choice, which lets a test see whether normals are normalized.
  const float n = -normalLength;
  std::vector<LitVertex> quad = {{-1, 1, 0.5f, 0, 0, n, color},
                                 {1, 1, 0.5f, 0, 0, n, color},
                                 {-1, -1, 0.5f, 0, 0, n, color},
                                 {1, -1, 0.5f, 0, 0, n, color}};
  const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | (withColor ? D3DFVF_DIFFUSE : 0);
  IDirect3DVertexBuffer8* vb = nullptr;
  device->CreateVertexBuffer(static_cast<UINT>(quad.size() * sizeof(LitVertex)), 0, fvf, D3DPOOL_MANAGED, &vb);
  BYTE* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  // The stride is 28 bytes with the colour and 24 without. Only that many bytes of each vertex are
  // copied, so the layout in the buffer agrees with the vertex format; the buffer itself is sized
  // for the longer vertex.
  const UINT stride = withColor ? sizeof(LitVertex) : sizeof(float) * 6;
  for (size_t i = 0; i < quad.size(); ++i) memcpy(data + i * stride, &quad[i], stride);
  vb->Unlock();
  device->SetVertexShader(fvf);
  device->SetStreamSource(0, vb, stride);
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  device->SetStreamSource(0, nullptr, 0);
  vb->Release();
}

TEST(Lighting, DirectionalLightFollowsTheDirect3DEquation) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  D3DMATERIAL8 material{};
  material.Diffuse = {0.5f, 1.f, 0.25f, 1.f};
  material.Ambient = {0.2f, 0.4f, 0.6f, 1.f};
  d.device->SetMaterial(&material);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1.f, 1.f, 1.f, 1.f};
  light.Ambient = {0.1f, 0.2f, 0.3f, 1.f};
  // Direction is the way the light travels, so L is its opposite, (0, -0.6, -0.8), and the product
  // with N is 0.8. The vector already has unit length.
  light.Direction = {0.f, 0.6f, 0.8f};  // N = (0, 0, -1): N.L = 0.8
  d.device->SetLight(0, &light);
  d.device->LightEnable(0, TRUE);
  d.device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
  const float global = 0x40 / 255.f;
  const float lightAmbient[3] = {0.1f, 0.2f, 0.3f};
  struct Case {
    bool vertexColor;
    float normalLength;
    BOOL normalize;
    float ndotl;
  } cases[] = {{false, 1.f, FALSE, 0.8f}, {true, 1.f, FALSE, 0.8f}, {false, 0.5f, FALSE, 0.4f},
               {false, 0.5f, TRUE, 0.8f}};
  const DWORD vertexColor = 0xFF80FF40;
  for (const Case& c : cases) {
    d.device->SetRenderState(D3DRS_NORMALIZENORMALS, c.normalize);
    d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    DrawLitQuad(d.device, c.vertexColor, vertexColor, c.normalLength);
    const DWORD got = d.Pixel(4, 4);
    // The colour structures hold r, g, b and a as consecutive floats, so a pointer to r can be
    // indexed by channel, matching the shift of 16, 8 and 0 below.
    const float* diffuse = &material.Diffuse.r;
    const float* ambient = &material.Ambient.r;
    for (int ch = 0; ch < 3; ++ch) {
      // Diffuse from the vertex colour when the vertex has one (D3DMCS_COLOR1), ambient from the material.
      const int shift = 16 - 8 * ch;
      const float cd = c.vertexColor ? Channel(vertexColor, shift) / 255.f : diffuse[ch];
      // Red in the first case: 0.2 * (0.251 + 0.1) + 0.5 * 0.8 = 0.470, which is 120 of 255.
      // Emissive and specular are left out because the zeroed material has none.
      const float value = ambient[ch] * (global + lightAmbient[ch]) + cd * c.ndotl;
      const int expected = static_cast<int>(std::lround(std::min(value, 1.f) * 255.f));
      EXPECT_NEAR(Channel(got, shift), expected, 2) << "colour " << c.vertexColor << " length " << c.normalLength
                                                    << " channel " << ch;
    }
  }
  // Lighting off: the vertex colour as it is, white without one.
  d.device->SetRenderState(D3DRS_LIGHTING, FALSE);
  DrawLitQuad(d.device, true, vertexColor, 1.f);
  EXPECT_EQ(d.Pixel(4, 4), Rgb(vertexColor));
  DrawLitQuad(d.device, false, 0, 1.f);
  EXPECT_EQ(d.Pixel(4, 4), 0xFFFFFFu);
}

TEST(TextureStages, SampleTopRowFirstAndUnsetTexturesPassTheVertexColour) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  IDirect3DTexture8* texture = MakeTexture(d.device, 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  ASSERT_NE(texture, nullptr);
  d.device->SetTexture(0, texture);
  // Default stage 0: texture x diffuse.
  DrawScreenQuad(d.device, 0, 0, 8, 8, 0xFF808080);
  EXPECT_NEAR(Channel(d.Pixel(1, 1), 16), 0x80, 1);  // top-left texel red, halved
  EXPECT_EQ(d.Pixel(1, 1) & 0x00FFFF, 0u);
  EXPECT_NEAR(Channel(d.Pixel(6, 1), 8), 0x80, 1);  // top-right green
  EXPECT_NEAR(Channel(d.Pixel(1, 6), 0), 0x80, 1);  // bottom-left blue
  // Selecting the texture alone, then the diffuse alone.
  d.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DrawScreenQuad(d.device, 0, 0, 8, 8, 0xFF808080);
  EXPECT_EQ(d.Pixel(6, 6), 0xFFFFFFu);
  d.device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  DrawScreenQuad(d.device, 0, 0, 8, 8, 0xFF123456);
  EXPECT_EQ(d.Pixel(6, 6), 0x123456u);
  // No texture: an operation that reads it passes the vertex colour on.
  d.device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d.device->SetTexture(0, nullptr);
  DrawScreenQuad(d.device, 0, 0, 8, 8, 0xFF654321);
  EXPECT_EQ(d.Pixel(3, 3), 0x654321u);
  // Texture factor and ADD on a second stage that reads stage 0's result.
  d.device->SetTexture(0, texture);
  d.device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000010);
  // Stage 1 has no texture, and with CURRENT and TFACTOR as arguments it needs none. Stage 0 gives
  // about 0x800000 at the top left, and adding 0x000010 leaves red alone and puts 0x10 in blue.
  d.device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  d.device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
  d.device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  DrawScreenQuad(d.device, 0, 0, 8, 8, 0xFF808080);
  EXPECT_NEAR(Channel(d.Pixel(1, 1), 0), 0x10, 1);
  EXPECT_NEAR(Channel(d.Pixel(1, 1), 16), 0x80, 1);
  d.device->SetTexture(0, nullptr);
  texture->Release();
}

TEST(TextureStages, MipFilteringPicksTheLevelTheFootprintNeeds) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(d.device->CreateTexture(32, 32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  // Asking for 0 levels creates the full chain 32, 16, 8, 4, 2, 1, which is six levels, one for
  // each colour in the table.
  ASSERT_EQ(texture->GetLevelCount(), 6u);
  // A different flat colour in each level means the pixel drawn names the level that was sampled.
  const DWORD colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  for (UINT level = 0; level < 6; ++level) {
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(level, &desc);
    EXPECT_EQ(desc.Width, 32u >> level);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(texture->LockRect(level, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y)
      for (UINT x = 0; x < desc.Width; ++x)
        reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = colours[level];
    texture->UnlockRect(level);
  }
  d.device->SetTexture(0, texture);
  d.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d.device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
  // 32 texels over 8 pixels: four texels per pixel selects level 2.
  DrawScreenQuad(d.device, 0, 0, 8, 8, 0xFFFFFFFF);
  // The level is the base-2 logarithm of the texels per pixel: log2(32 / 8) = 2, so the third
  // colour, blue, must appear.
  EXPECT_EQ(d.Pixel(4, 4), Rgb(colours[2]));
  // Without mip filtering level 0 is sampled.
  d.device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  DrawScreenQuad(d.device, 0, 0, 8, 8, 0xFFFFFFFF);
  EXPECT_EQ(d.Pixel(4, 4), Rgb(colours[0]));
  d.device->SetTexture(0, nullptr);
  texture->Release();
}

TEST(Fog, LinearTableFogBlendsByEyeDepth) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  d.device->SetRenderState(D3DRS_FOGENABLE, TRUE);
  d.device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  const float start = 2.f, end = 6.f;
  d.device->SetRenderState(D3DRS_FOGSTART, Bits(start));
  d.device->SetRenderState(D3DRS_FOGEND, Bits(end));
  d.device->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
  // rhw = 1 / eye depth: a quad at depth 3 is fogged by (6 - 3) / (6 - 2) = 0.75 of its colour.
  d.device->SetRenderState(D3DRS_LIGHTING, FALSE);
  // With _34 = 1 and _44 left at 0, w becomes the eye depth z. Fog by eye depth needs this,
  // because an identity projection would give w = 1 at every depth.
  D3DMATRIX projection{};
  projection._11 = projection._22 = 1.f;
  projection._33 = 1.f;
  projection._34 = 1.f;  // w = eye depth
  d.device->SetTransform(D3DTS_PROJECTION, &projection);
  struct V {
    float x, y, z;
    DWORD c;
  };
  // Dividing by w = 3 turns the corners at +-3 into +-1, so the quad fills the viewport with all
  // of it at eye depth 3.
  std::vector<V> quad = {{-3, 3, 3, 0xFFFF0000}, {3, 3, 3, 0xFFFF0000}, {-3, -3, 3, 0xFFFF0000}, {3, -3, 3, 0xFFFF0000}};
  IDirect3DVertexBuffer8* vb = MakeBuffer(d.device, quad, D3DFVF_XYZ | D3DFVF_DIFFUSE);
  d.device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  d.device->SetStreamSource(0, vb, sizeof(V));
  d.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  d.device->SetStreamSource(0, nullptr, 0);
  vb->Release();
  const DWORD got = d.Pixel(4, 4);
  // Red keeps 0.75 * 255 = 191, and the blue fog adds the remaining 0.25 * 255 = 64.
  EXPECT_NEAR(Channel(got, 16), 191, 2);
  EXPECT_NEAR(Channel(got, 0), 64, 2);
}

TEST(ProgramCache, RepeatingAFrameCompilesNothing) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  // The default function is ALWAYS, under which an enabled alpha test would reject nothing.
  d.device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  // One frame draws in three ways: a plain quad, one with alpha test and blending, and a lit one.
  // It sets blending back at its start and the alpha test before its last draw, so repeated frames
  // go through the same states in the same order.
  auto frame = [&] {
    d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
    d.device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    DrawScreenQuad(d.device, 0, 0, 8, 8, 0xFFFFFFFF);
    d.device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d.device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    DrawScreenQuad(d.device, 0, 0, 4, 4, 0x80FF0000);
    d.device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    DrawLitQuad(d.device, true, 0xFF00FF00, 1.f);
    d.device->Present(nullptr, nullptr, nullptr, nullptr);
  };
  frame();
  const UINT built = Direct3D8TestProgramsBuilt(d.device);
  // The first frame must build at least one program for each of its three kinds of draw. The count
  // is saved and must not grow, which shows that programs are found again rather than rebuilt at
  // each state change.
  EXPECT_GE(built, 3u);
  frame();
  frame();
  EXPECT_EQ(Direct3D8TestProgramsBuilt(d.device), built);
}

TEST(TextureStages, TwoStagesPickTheirCoordinateSetsByTexCoordIndex) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  d.device->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Stage 0 a flat grey, stage 1 a 2x1 texture: left half red, right half blue.
  IDirect3DTexture8* grey = MakeTexture(d.device, 1, 1, {0xFF808080});
  IDirect3DTexture8* halves = MakeTexture(d.device, 2, 1, {0xFFFF0000, 0xFF0000FF});
  d.device->SetTexture(0, grey);
  d.device->SetTexture(1, halves);
  d.device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d.device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d.device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d.device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  struct V {
    float x, y, z, rhw;
    DWORD c;
    float u0, v0, u1, v1;
  };
  // Set 0 runs left to right, set 1 right to left.
  std::vector<V> quad = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 1, 0},
                         {8, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0, 0, 0},
                         {0, 8, 0.5f, 1, 0xFFFFFFFF, 0, 1, 1, 1},
                         {8, 8, 0.5f, 1, 0xFFFFFFFF, 1, 1, 0, 1}};
  const DWORD fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;
  IDirect3DVertexBuffer8* vb = MakeBuffer(d.device, quad, fvf);
  d.device->SetVertexShader(fvf);
  d.device->SetStreamSource(0, vb, sizeof(V));
  d.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  // Near the left edge set 1 has u close to 1 and reads the blue texel. Multiplied by the grey of
  // stage 0, 0xFF becomes 0x80.
  EXPECT_EQ(d.Pixel(1, 4), 0x000080u);  // set 1: the left pixels sample the right texel
  // Only the index changes; the buffer and the other states stay as they are. Set 0 has u close to
  // 0 at the same pixel, so the red texel must appear, which shows that the stage reads whichever
  // set it is told to.
  d.device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  d.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  EXPECT_EQ(d.Pixel(1, 4), 0x800000u);
  d.device->SetStreamSource(0, nullptr, 0);
  d.device->SetTexture(0, nullptr);
  d.device->SetTexture(1, nullptr);
  vb->Release();
  grey->Release();
  halves->Release();
}

TEST(IndexedDraws, IndicesCountFromTheBaseVertexAndReadsStayInTheBuffers) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  // Two quads in one buffer; the base vertex of 4 selects the green one.
  std::vector<ScreenVertex> vertices = ScreenQuad(0, 0, 8, 8, 0xFFFF0000);
  const std::vector<ScreenVertex> green = ScreenQuad(0, 0, 8, 8, 0xFF00FF00);
  vertices.insert(vertices.end(), green.begin(), green.end());
  IDirect3DVertexBuffer8* vb = MakeBuffer(d.device, vertices, kScreenFvf);
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(d.device->CreateIndexBuffer(8 * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib),
            D3D_OK);
  BYTE* data = nullptr;
  // The buffer is 8 * 2 = 16 bytes long, and this range would end at 4 + 16 = 20.
  EXPECT_EQ(ib->Lock(4, 16, &data, 0), D3DERR_INVALIDCALL);  // past the end
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
  const WORD indices[8] = {9, 9, 0, 1, 2, 1, 3, 2};  // two padding entries, then two triangles
  memcpy(data, indices, sizeof indices);
  ib->Unlock();
  d.device->SetVertexShader(kScreenFvf);
  d.device->SetStreamSource(0, vb, sizeof(ScreenVertex));
  d.device->SetIndices(ib, 4);
  // Starting at entry 2 skips the padding. The indices 0, 1, 2, 1, 3, 2 plus the base vertex of 4
  // address vertices 4 to 7, the green quad.
  ASSERT_EQ(d.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 2, 2), D3D_OK);
  EXPECT_EQ(d.Pixel(6, 6), 0x00FF00u);
  // Two triangles need six indices, and 4 + 6 = 10 runs past the 8 entries of the buffer.
  EXPECT_EQ(d.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 4, 2), D3DERR_INVALIDCALL);
  // Index 9 of the padding lies past the vertices, base vertex or not.
  EXPECT_EQ(d.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(d.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 6, 2), D3DERR_INVALIDCALL);  // vertices 6..9 of 8
  // A later partial write into the drawn range is seen: index 3 becomes 7 (vertex 11).
  ASSERT_EQ(ib->Lock(2 * sizeof(WORD), sizeof(WORD), &data, 0), D3D_OK);
  // The write replaces the first index of the drawn range, where 0 was, so a device that remembers
  // the index range of the earlier successful draw must look again. With the base vertex, 7 + 4 =
  // 11 lies outside the 8 vertices.
  const WORD far = 7;
  memcpy(data, &far, sizeof far);
  ib->Unlock();
  EXPECT_EQ(d.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 2, 2), D3DERR_INVALIDCALL);
  // Without a base vertex the same index 7 is the last vertex of the buffer, so the unchanged
  // indices are valid again.
  d.device->SetIndices(ib, 0);
  EXPECT_EQ(d.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 8, 2, 2), D3D_OK);
  d.device->SetIndices(nullptr, 0);
  EXPECT_EQ(d.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  d.device->SetStreamSource(0, nullptr, 0);
  ib->Release();
  vb->Release();
}

TEST(Lighting, PointLightAttenuatesWithDistanceAndStopsAtItsRange) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  // Ambient stays zero in the material, so everything seen comes from the light's diffuse term,
  // and a point out of range is fully black.
  D3DMATERIAL8 material{};
  material.Diffuse = {1.f, 0.5f, 0.25f, 1.f};
  d.device->SetMaterial(&material);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_POINT;
  light.Diffuse = {1.f, 1.f, 1.f, 1.f};
  light.Position = {0.f, 0.f, -1.5f};
  light.Attenuation1 = 0.5f;  // 1 / (0.5 d)
  light.Range = 10.f;
  d.device->SetLight(0, &light);
  d.device->LightEnable(0, TRUE);
  DrawLitQuad(d.device, false, 0, 1.f);
  // Lighting is per vertex: every corner (+-1, +-1, 0.5) lies sqrt(6) from the light.
  const float dist = std::sqrt(6.f);
  // From a corner the light is 2 away along the normal, so N.L = 2 / 2.449 = 0.816. The
  // attenuation has the same value, and the product is 4 / 6 = 0.667: red 170, green 85.
  const float factor = (2.f / dist) * (1.f / (0.5f * dist));  // N.L times attenuation
  // All four corners have the same distance and angle, so interpolation yields one flat colour,
  // and a corner pixel must match one in the middle.
  for (const DWORD got : {d.Pixel(0, 0), d.Pixel(4, 4)}) {
    EXPECT_NEAR(Channel(got, 16), std::lround(255 * factor), 2);
    EXPECT_NEAR(Channel(got, 8), std::lround(127.5f * factor), 2);
    EXPECT_NEAR(Channel(got, 0), std::lround(63.75f * factor), 2);
  }
  // The corners are 2.449 away, so a range of 2.4 misses them all. Since lighting is computed at
  // the vertices, the whole quad turns black, even its centre, which is only 2 from the light.
  light.Range = 2.4f;  // just short of the corners
  d.device->SetLight(0, &light);
  DrawLitQuad(d.device, false, 0, 1.f);
  EXPECT_EQ(d.Pixel(4, 4), 0u);
}

}  // namespace
