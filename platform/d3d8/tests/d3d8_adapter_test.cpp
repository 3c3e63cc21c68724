// IDirect3D8 without a display: adapter, modes, format and multisample checks, caps.
#include <gtest/gtest.h>

#include <d3d8.h>

namespace {

// Checks what an IDirect3D8 object answers before any device is created from it. Each test makes
// its own object through this holder, whose member initializer calls Direct3DCreate8 and whose
// destructor drops the one reference it holds, so a test that leaves early at a failed ASSERT
// still releases it. The tests share no object and need no order. The release is guarded because
// creation can return null, as the first test expects for a foreign SDK version.
struct D3D {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ~D3D() {
    if (d3d) d3d->Release();
  }
};

// A new object starts with one reference, so AddRef gives 2 and Release brings it back to 1; that
// last one is left to the destructor of d.
TEST(Direct3DCreate8, RefusesOtherSdkVersions) {
  EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION + 1), nullptr);
  D3D d;
  ASSERT_NE(d.d3d, nullptr);
  EXPECT_EQ(d.d3d->AddRef(), 2u);
  EXPECT_EQ(d.d3d->Release(), 1u);
}

TEST(AdapterModes, EveryModeIsListedOncePerDisplayFormat) {
  D3D d;
  ASSERT_GE(d.d3d->GetAdapterCount(), 1u);
  const UINT count = d.d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT);
  ASSERT_GT(count, 0u);
  // The count is even if each mode is listed in both X8R8G8B8 and R5G6B5; the sums after the loop
  // then check that the two halves match and that no third format adds to the total.
  ASSERT_EQ(count % 2, 0u);
  int x8 = 0, r5 = 0;
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE mode;
    ASSERT_EQ(d.d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, i, &mode), D3D_OK);
    EXPECT_GT(mode.Width, 0u);
    x8 += mode.Format == D3DFMT_X8R8G8B8;
    r5 += mode.Format == D3DFMT_R5G6B5;
  }
  EXPECT_EQ(x8, r5);
  EXPECT_EQ(x8 + r5, static_cast<int>(count));
  D3DDISPLAYMODE mode;
  // Valid mode indices run from 0 to count - 1, so count is the first one refused. Adapter numbers
  // follow the same rule.
  EXPECT_EQ(d.d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, count, &mode), D3DERR_INVALIDCALL);
  EXPECT_EQ(d.d3d->EnumAdapterModes(d.d3d->GetAdapterCount(), 0, &mode), D3DERR_INVALIDCALL);
  EXPECT_EQ(d.d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
}

TEST(FormatChecks, AnswerWhatTheDeviceCanCreate) {
  D3D d;
  struct Case {
    DWORD usage;
    D3DRESOURCETYPE type;
    D3DFORMAT format;
    HRESULT expected;
  } cases[] = {
      {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
      {0, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, D3D_OK},
      {0, D3DRTYPE_TEXTURE, D3DFMT_A1R5G5B5, D3D_OK},
      {0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3D_OK},
      {0, D3DRTYPE_TEXTURE, D3DFMT_DXT3, D3D_OK},
      {0, D3DRTYPE_TEXTURE, D3DFMT_DXT5, D3D_OK},
      {0, D3DRTYPE_TEXTURE, D3DFMT_DXT2, D3DERR_NOTAVAILABLE},  // premultiplied: refused
      {0, D3DRTYPE_TEXTURE, D3DFMT_DXT4, D3DERR_NOTAVAILABLE},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_DXT5, D3DERR_NOTAVAILABLE},
      {0, D3DRTYPE_TEXTURE, D3DFMT_P8, D3DERR_NOTAVAILABLE},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, D3D_OK},
      {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_L8, D3DERR_NOTAVAILABLE},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, D3D_OK},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X8, D3D_OK},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32, D3D_OK},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_X8R8G8B8, D3DERR_NOTAVAILABLE},
      {0, D3DRTYPE_TEXTURE, D3DFMT_D16, D3DERR_NOTAVAILABLE},
  };
  // The adapter format stays X8R8G8B8 throughout, so usage, resource type and format decide each
  // answer: D16 passes as a depth surface but not as a plain texture.
  for (const Case& c : cases)
    EXPECT_EQ(d.d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format), c.expected)
        << "format " << c.format << " usage " << c.usage;
  // The same A8R8G8B8 texture passed above with the HAL type, so this refusal comes from the REF
  // device type alone.
  EXPECT_EQ(d.d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d.d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3D_OK);
  // Only the display format differs from the accepted call above: A8 cannot be one.
  EXPECT_EQ(d.d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_A8, D3DFMT_X8R8G8B8, TRUE), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d.d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D16), D3D_OK);
  EXPECT_EQ(d.d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8),
            D3DERR_NOTAVAILABLE);
}

TEST(MultiSampleChecks, OfferNoneAlwaysAndOnlyCountsTheGlHas) {
  D3D d;
  EXPECT_EQ(d.d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE), D3D_OK);
  EXPECT_EQ(d.d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_4_SAMPLES),
            D3D_OK);
  EXPECT_EQ(d.d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_3_SAMPLES),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d.d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_16_SAMPLES),
            D3DERR_NOTAVAILABLE);
}

TEST(DeviceCaps, ReportVertexShaders11WithAtLeast96Constants) {
  D3D d;
  D3DCAPS8 caps;
  ASSERT_EQ(d.d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.VertexShaderVersion, static_cast<DWORD>(D3DVS_VERSION(1, 1)));
  EXPECT_GE(caps.MaxVertexShaderConst, 96u);
  EXPECT_GE(caps.MaxTextureWidth, 2048u);
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_GE(caps.MaxSimultaneousTextures, 4u);
  EXPECT_EQ(d.d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
}

}  // namespace
