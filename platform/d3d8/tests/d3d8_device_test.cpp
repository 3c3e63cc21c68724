// The headless device: creation, clears and read-back, Present through the gamma ramp, Reset
// and device loss, buffer memory, reference counts, render targets and the texture memory budget.
#include <d3d8.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "d3d8_test_device.h"
#include "d3d8_test_hooks.h"

namespace {

// Exercises a windowless device from creation to loss: what it draws or clears is read back and
// compared with exact colours, and what it must refuse is compared with the Direct3D error code.
// Each test builds its own HeadlessDevice and changes states on it freely, so nothing carries over
// between devices except environment variables, which the tests set before construction and unset
// again. SolidTexture, DrawTextured and PresentedRow hold the steps that several tests or cases
// repeat. Pixel and Pixels give colours without alpha, which is why expected values there have a
// zero top byte, while images locked directly show all four bytes.
TEST(HeadlessDevice, ClearsTheViewportAndReadsBackTopRowFirst) {
  HeadlessDevice d(16, 8);
  ASSERT_NE(d.device, nullptr);
  EXPECT_EQ(d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.f, 0), D3D_OK);
  D3DVIEWPORT8 top{0, 0, 16, 2, 0.f, 1.f};
  ASSERT_EQ(d.device->SetViewport(&top), D3D_OK);
  EXPECT_EQ(d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.f, 0), D3D_OK);
  // Rectangles clip to the viewport too.
  D3DRECT rect{10, 0, 20, 8};
  // The rectangle covers columns 10 to 19 and rows 0 to 7, but the viewport leaves columns 10 to
  // 15 of rows 0 and 1. The probes sit on both sides of those edges: (9, 1) stays red, (10, 1)
  // turns green and (10, 2) keeps the first clear.
  EXPECT_EQ(d.device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF00FF00, 1.f, 0), D3D_OK);
  const std::vector<DWORD> px = d.Pixels();
  EXPECT_EQ(px[0], 0xFF0000u);
  EXPECT_EQ(px[1 * 16 + 9], 0xFF0000u);
  EXPECT_EQ(px[1 * 16 + 10], 0x00FF00u);
  EXPECT_EQ(px[2 * 16 + 10], 0x102030u);
  EXPECT_EQ(px[7 * 16 + 15], 0x102030u);
}

TEST(HeadlessDevice, RefusesInvalidCreation) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  // A pointer that is not null to begin with lets the test see that a failed CreateDevice writes
  // null to it.
  IDirect3DDevice8* device = reinterpret_cast<IDirect3DDevice8*>(1);
  D3DPRESENT_PARAMETERS pp = HeadlessDevice::Params(0, 0, D3DFMT_D16, D3DMULTISAMPLE_NONE);
  // Without a window the back buffer size cannot come from one.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device), D3DERR_INVALIDCALL);
  EXPECT_EQ(device, nullptr);
  // The size is valid this time, so the refusal comes from A8R8G8B8, a colour format, standing
  // where a depth format belongs.
  pp = HeadlessDevice::Params(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, nullptr, &device), D3DERR_INVALIDCALL);
  // A count of 0 shows that none of the three failed creations kept a reference on the Direct3D
  // object.
  EXPECT_EQ(d3d->Release(), 0u);
}

// A managed texture with one opaque colour, drawn over the whole back buffer.
IDirect3DTexture8* SolidTexture(IDirect3DDevice8* device, DWORD colour, D3DPOOL pool = D3DPOOL_MANAGED) {
  IDirect3DTexture8* texture = nullptr;
  if (FAILED(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, pool, &texture))) return nullptr;
  D3DLOCKED_RECT lr;
  texture->LockRect(0, &lr, nullptr, 0);
  // Rows lie Pitch bytes apart, which need not equal 4 texels * 4 bytes, so each row address is
  // computed in bytes before it is used as DWORDs.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = colour;
  texture->UnlockRect(0);
  return texture;
}

// Draws the texture's colours unchanged: SELECTARG1 takes the first argument, by default the
// texture, and ignores the white vertex colour. Unbinding at the end drops the device's hold on
// the texture, so a caller's Release can free it. The depth test stays off and the stage operation
// stays changed after the call.
void DrawTextured(HeadlessDevice& d, IDirect3DBaseTexture8* texture) {
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  d.device->SetTexture(0, texture);
  d.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DrawScreenQuad(d.device, 0, 0, static_cast<float>(d.width), static_cast<float>(d.height), 0xFFFFFFFF);
  d.device->SetTexture(0, nullptr);
}

TEST(Reset, KeepsManagedResourcesAndRefusesWhileADefaultPoolOneLives) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  IDirect3DTexture8* managed = SolidTexture(d.device, 0xFF2040A0);
  IDirect3DTexture8* target = nullptr;
  ASSERT_EQ(d.device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target),
            D3D_OK);
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(d.device->CreateDepthStencilSurface(8, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
  // A value other than the default, so that reading CCW after the Reset proves the states were
  // really put back.
  d.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  D3DPRESENT_PARAMETERS pp = HeadlessDevice::Params(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE);
  // Two default-pool resources are alive here, the render target and the depth surface. Each must
  // be released before Reset can succeed, while the managed texture may stay and must keep its
  // texels without being filled again.
  EXPECT_EQ(d.device->Reset(&pp), D3DERR_DEVICELOST);
  target->Release();
  EXPECT_EQ(d.device->Reset(&pp), D3DERR_DEVICELOST);  // the depth surface is default pool too
  depth->Release();
  ASSERT_EQ(d.device->Reset(&pp), D3D_OK);
  // Reset returns every state to its default and the managed texture still draws.
  DWORD cull = 0;
  d.device->GetRenderState(D3DRS_CULLMODE, &cull);
  EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW));
  DrawTextured(d, managed);
  EXPECT_EQ(d.Pixel(3, 3), 0x2040A0u);
  managed->Release();
}

// Small buffers come from the heap and large ones from pages of their own; both read as zeros
// until written, keep a part written through a partial lock, and draw it.
TEST(Buffers, ReadZeroUntilWrittenAndDrawAPartLockedAtAnOffset) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  for (const UINT quads : {2u, 4096u}) {
    SCOPED_TRACE(quads);
    const UINT bytes = quads * 4 * sizeof(ScreenVertex);
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(d.device->CreateVertexBuffer(bytes, 0, kScreenFvf, D3DPOOL_MANAGED, &vb), D3D_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    EXPECT_TRUE(std::all_of(data, data + bytes, [](BYTE b) { return b == 0; }));
    vb->Unlock();
    const UINT last = (quads - 1) * 4 * sizeof(ScreenVertex);
    const std::vector<ScreenVertex> quad = ScreenQuad(0, 0, 8, 8, 0xFF30C050);
    ASSERT_EQ(vb->Lock(last, 4 * sizeof(ScreenVertex), &data, 0), D3D_OK);
    memcpy(data, quad.data(), 4 * sizeof(ScreenVertex));
    vb->Unlock();
    d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
    d.device->SetVertexShader(kScreenFvf);
    d.device->SetStreamSource(0, vb, sizeof(ScreenVertex));
    EXPECT_EQ(d.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, (quads - 1) * 4, 2), D3D_OK);
    d.device->SetStreamSource(0, nullptr, 0);
    EXPECT_EQ(d.Pixel(4, 4), 0x30C050u);
    ASSERT_EQ(vb->Lock(last, 4 * sizeof(ScreenVertex), &data, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(memcmp(data, quad.data(), 4 * sizeof(ScreenVertex)), 0);
    vb->Unlock();
    vb->Release();
  }
}

// UP draws stream through buffers the device keeps between them: each draw shows what its own
// call gave, after a larger draw and across index sizes.
TEST(Buffers, UpDrawsShowWhatEachCallGives) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  d.device->SetVertexShader(kScreenFvf);
  const std::vector<ScreenVertex> whole = ScreenQuad(0, 0, 8, 8, 0xFF30C050);
  const ScreenVertex list[6] = {whole[0], whole[1], whole[2], whole[1], whole[3], whole[2]};
  ASSERT_EQ(d.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, list, sizeof(ScreenVertex)), D3D_OK);
  EXPECT_EQ(d.Pixel(6, 6), 0x30C050u);
  d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
  const std::vector<ScreenVertex> left = ScreenQuad(0, 0, 4, 8, 0xFFA02010);
  ASSERT_EQ(d.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, left.data(), sizeof(ScreenVertex)), D3D_OK);
  EXPECT_EQ(d.Pixel(1, 4), 0xA02010u);
  EXPECT_EQ(d.Pixel(6, 4), 0u);
  // The right half, its vertices after two unused ones, by 16-bit and then by 32-bit indices.
  const std::vector<ScreenVertex> right = ScreenQuad(4, 0, 8, 8, 0xFF1050E0);
  const ScreenVertex indexed[6] = {left[0], left[1], right[0], right[1], right[2], right[3]};
  const WORD shortIndices[4] = {2, 3, 4, 5};
  const DWORD longIndices[4] = {2, 3, 4, 5};
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide);
    d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0);
    ASSERT_EQ(d.device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 4, 2,
                                               wide ? static_cast<const void*>(longIndices) : shortIndices,
                                               wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, indexed,
                                               sizeof(ScreenVertex)),
              D3D_OK);
    EXPECT_EQ(d.Pixel(6, 4), 0x1050E0u);
    EXPECT_EQ(d.Pixel(1, 4), 0u);
  }
  IDirect3DVertexBuffer8* stream = nullptr;
  UINT stride = 1;
  ASSERT_EQ(d.device->GetStreamSource(0, &stream, &stride), D3D_OK);
  EXPECT_EQ(stream, nullptr);  // Direct3D 8 leaves stream 0 unset after a UP draw
}

// Walks the whole cycle: working, lost, ready for reset, working again. The hooks make the two
// middle steps happen on demand, and a successful Reset is what leads back to D3D_OK, both for
// TestCooperativeLevel and for Present.
TEST(DeviceLoss, TestHooksWalkTheLostAndNotResetStates) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  EXPECT_EQ(d.device->TestCooperativeLevel(), D3D_OK);
  Direct3D8TestLoseDevice(d.device);
  EXPECT_EQ(d.device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(d.device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0), D3D_OK);  // quietly does nothing
  Direct3D8TestAllowReset(d.device);
  EXPECT_EQ(d.device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  D3DPRESENT_PARAMETERS pp = HeadlessDevice::Params(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE);
  ASSERT_EQ(d.device->Reset(&pp), D3D_OK);
  EXPECT_EQ(d.device->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(d.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST(DeviceLoss, TheEnvironmentLosesADeviceAtTheNamedPresent) {
  // The variable is present only while the constructor runs, so the device must pick it up during
  // creation. Unsetting it at once keeps devices of later tests from being lost as well.
  setenv("BRENNMOOR_D3D8_LOSE_AT_PRESENT", "2", 1);
  HeadlessDevice d(8, 8);
  unsetenv("BRENNMOOR_D3D8_LOSE_AT_PRESENT");
  ASSERT_NE(d.device, nullptr);
  EXPECT_EQ(d.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(d.device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  // The loop counts the polls that answer DEVICELOST. The tenth call gives another answer and ends
  // it with polls at 9, and the check after it expects DEVICENOTRESET to last until Reset. The
  // limit of 100 keeps a device that never recovers from hanging the test.
  int polls = 0;
  while (d.device->TestCooperativeLevel() == D3DERR_DEVICELOST && polls < 100) ++polls;
  EXPECT_EQ(polls, 9);
  EXPECT_EQ(d.device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  D3DPRESENT_PARAMETERS pp = HeadlessDevice::Params(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(d.device->Reset(&pp), D3D_OK);
  EXPECT_EQ(d.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST(DeviceLoss, TheEnvironmentCanLoseADeviceAgainAndAgain) {
  setenv("BRENNMOOR_D3D8_LOSE_EVERY", "3", 1);
  HeadlessDevice d(8, 8);
  unsetenv("BRENNMOOR_D3D8_LOSE_EVERY");
  ASSERT_NE(d.device, nullptr);
  D3DPRESENT_PARAMETERS pp = HeadlessDevice::Params(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE);
  // With a period of 3, each round has two good Presents and a lost one, so over the three rounds
  // the 3rd, 6th and 9th Present fail. The Reset at the end of a round is asserted, because the
  // next round's first Present needs a working device.
  for (int loss = 0; loss < 3; ++loss) {
    SCOPED_TRACE(loss);
    EXPECT_EQ(d.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(d.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(d.device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    int polls = 0;
    while (d.device->TestCooperativeLevel() == D3DERR_DEVICELOST && polls < 100) ++polls;
    EXPECT_EQ(polls, 9) << "every loss lasts as long as the first";
    ASSERT_EQ(d.device->Reset(&pp), D3D_OK);
  }
}

// Follows the counts that Direct3D makes visible. A resource adds one to its device and a surface
// level adds one to its texture, but a stage binding keeps the texture alive without showing in
// the texture's own count.
TEST(ReferenceCounts, ResourcesHoldTheDeviceAndBindingsKeepResourcesAlive) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  IDirect3DTexture8* texture = SolidTexture(d.device, 0xFF00FF00);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(d.device->AddRef(), 3u);  // the program's, the texture's and this one
  d.device->Release();
  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  EXPECT_EQ(texture->AddRef(), 3u);  // a level counts on its texture
  texture->Release();
  level->Release();
  // Bound to a stage, the texture outlives the program's last reference.
  d.device->SetTexture(0, texture);
  // The count reads 0 although the texture is still bound and usable. From here on the device's
  // binding alone keeps it alive, and the program must not release it again without first getting
  // a new reference.
  EXPECT_EQ(texture->Release(), 0u);
  IDirect3DBaseTexture8* bound = nullptr;
  // GetTexture hands out a reference of its own, which the Release below gives back. The draw that
  // follows then proves that the texels have survived too.
  d.device->GetTexture(0, &bound);
  EXPECT_EQ(bound, texture);
  bound->Release();
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  d.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DrawScreenQuad(d.device, 0, 0, 8, 8, 0xFFFFFFFF);
  EXPECT_EQ(d.Pixel(2, 2), 0x00FF00u);
  IDirect3DSurface8* back = nullptr;
  d.device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
  EXPECT_EQ(back->Release(), 1u);  // the back buffer counts on the device
}

// OpenGL puts row 0 at the bottom and Direct3D at the top, so a rendered texture could come back
// upside down. A red band along the top edge makes the orientation visible: it must be in row 1
// and absent from row 14 after the round trip.
TEST(RenderTargets, ATargetDrawnBackAsATextureIsUpright) {
  HeadlessDevice d(16, 16);
  ASSERT_NE(d.device, nullptr);
  IDirect3DTexture8* target = nullptr;
  ASSERT_EQ(d.device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target),
            D3D_OK);
  IDirect3DSurface8 *level = nullptr, *back = nullptr, *depth = nullptr;
  target->GetSurfaceLevel(0, &level);
  // The original targets are fetched before the switch, since they are needed to switch back. Each
  // getter adds a reference, hence the releases at the end.
  d.device->GetRenderTarget(&back);
  d.device->GetDepthStencilSurface(&depth);
  ASSERT_EQ(d.device->SetRenderTarget(level, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  EXPECT_EQ(target->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // default-pool targets do not lock
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.f, 0);
  DrawScreenQuad(d.device, 0, 0, 16, 4, 0xFFFF0000);  // a red band along the top
  EXPECT_EQ(d.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.f, 0), D3DERR_INVALIDCALL);  // no depth bound
  // The target must stop being the render target before it is sampled in the draw below. Setting a
  // render target also resets the viewport to the whole surface.
  ASSERT_EQ(d.device->SetRenderTarget(back, depth), D3D_OK);
  D3DVIEWPORT8 vp;
  d.device->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 16u);
  DrawTextured(d, target);
  EXPECT_EQ(d.Pixel(8, 1), 0xFF0000u);
  EXPECT_EQ(d.Pixel(8, 14), 0x00FF00u);
  level->Release();
  back->Release();
  depth->Release();
  target->Release();
}

TEST(ReadBack, CopyRectsMovesPixelsBetweenTheBackBufferImagesAndTextures) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233, 1.f, 0);
  D3DRECT corner{0, 0, 2, 2};
  d.device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFAABBCC, 1.f, 0);
  IDirect3DSurface8 *back = nullptr, *image = nullptr;
  d.device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
  ASSERT_EQ(d.device->CreateImageSurface(8, 8, D3DFMT_X8R8G8B8, &image), D3D_OK);
  // No rectangles and a count of 0 mean the whole surface. The two probes check opposite ends: the
  // first pixel has the corner's colour, the last one the background's. The mask drops the top
  // byte, which carries no meaning in X8R8G8B8.
  ASSERT_EQ(d.device->CopyRects(back, nullptr, 0, image, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(image->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(static_cast<const DWORD*>(lr.pBits)[0] & 0xFFFFFF, 0xAABBCCu);
  EXPECT_EQ(reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + 7 * lr.Pitch)[7] & 0xFFFFFF,
            0x112233u);
  image->UnlockRect();
  // A rectangle of the image into a texture level, then drawn.
  IDirect3DTexture8* texture = nullptr;
  d.device->CreateTexture(8, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture);
  IDirect3DSurface8* level = nullptr;
  texture->GetSurfaceLevel(0, &level);
  const RECT source{0, 0, 2, 2};
  const POINT to{6, 6};
  // The 2 x 2 source lands with its top-left at (6, 6), filling texels 6 and 7 in both directions,
  // so (7, 7) shows the corner's colour. Texel (0, 0) was never written and is expected to draw as
  // black.
  ASSERT_EQ(d.device->CopyRects(image, &source, 1, level, &to), D3D_OK);
  // The right edge of 9 is one past the 8-pixel image, so the copy must be refused as a whole. The
  // draw below would show any texels it had spoiled at (7, 7).
  const RECT outside{0, 0, 9, 2};
  EXPECT_EQ(d.device->CopyRects(image, &outside, 1, level, &to), D3DERR_INVALIDCALL);
  DrawTextured(d, texture);
  EXPECT_EQ(d.Pixel(7, 7), 0xAABBCCu);
  EXPECT_EQ(d.Pixel(0, 0), 0u);
  level->Release();
  texture->Release();
  image->Release();
  back->Release();
}

TEST(Present, AppliesTheGammaRampToTheFrontBufferOnly) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  D3DGAMMARAMP ramp;
  // Multiplying by 257 puts the same value in both bytes of the 16-bit entry: 255 * 257 = 65535 =
  // 0xFFFF. A different curve for each channel would expose channels that were swapped.
  for (int i = 0; i < 256; ++i) {
    ramp.red[i] = static_cast<WORD>((255 - i) * 257);  // inverted
    ramp.green[i] = static_cast<WORD>(i * 257);        // identity
    ramp.blue[i] = static_cast<WORD>((i / 2) * 257);   // halved
  }
  d.device->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp);
  D3DGAMMARAMP back;
  d.device->GetGammaRamp(&back);
  EXPECT_EQ(back.red[0], 0xFFFF);
  d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF4080C0, 1.f, 0);
  ASSERT_EQ(d.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  IDirect3DSurface8* front = nullptr;
  ASSERT_EQ(d.device->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &front), D3D_OK);
  ASSERT_EQ(d.device->GetFrontBuffer(front), D3D_OK);
  D3DLOCKED_RECT lr;
  front->LockRect(&lr, nullptr, D3DLOCK_READONLY);
  // Index 9 is pixel (1, 1) when a row is 8 DWORDs. From 0x4080C0, red gives 255 - 64 = 191 =
  // 0xBF, green stays 0x80, and blue gives 192 / 2 = 96 = 0x60. Alpha reads as 0xFF.
  EXPECT_EQ(static_cast<const DWORD*>(lr.pBits)[9], 0xFFBF8060u);
  front->UnlockRect();
  front->Release();
  EXPECT_EQ(d.Pixel(1, 1), 0x4080C0u);  // the back buffer is untouched
}

// The front image of one presented frame whose back buffer holds `colours` from the left.
std::vector<DWORD> PresentedRow(HeadlessDevice& d, const D3DGAMMARAMP& ramp, const std::vector<D3DCOLOR>& colours) {
  d.device->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp);
  // Each colour fills one pixel of row 0 by a clear, which avoids drawing and its states. The list
  // must not be longer than the device is wide, because clears are cut to the viewport.
  for (size_t i = 0; i < colours.size(); ++i) {
    D3DRECT r{static_cast<LONG>(i), 0, static_cast<LONG>(i + 1), 1};
    d.device->Clear(1, &r, D3DCLEAR_TARGET, colours[i], 1.f, 0);
  }
  EXPECT_EQ(d.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  IDirect3DSurface8* front = nullptr;
  EXPECT_EQ(d.device->CreateImageSurface(d.width, d.height, D3DFMT_A8R8G8B8, &front), D3D_OK);
  EXPECT_EQ(d.device->GetFrontBuffer(front), D3D_OK);
  D3DLOCKED_RECT lr;
  front->LockRect(&lr, nullptr, D3DLOCK_READONLY);
  // The pixels are copied out while the surface is locked, since pBits may not be used after
  // UnlockRect.
  std::vector<DWORD> row(static_cast<const DWORD*>(lr.pBits), static_cast<const DWORD*>(lr.pBits) + colours.size());
  front->UnlockRect();
  front->Release();
  return row;
}

TEST(Present, MapsEachChannelThroughTheHighByteOfItsRampEntry) {
  HeadlessDevice d(8, 1);
  ASSERT_NE(d.device, nullptr);
  // Covers both ends, small values that differ by channel, the middle, and 0xF5, which is exactly
  // where adding 10 reaches 255.
  const std::vector<D3DCOLOR> colours = {0xFF000000, 0xFF010203, 0xFF808080, 0xFFF5FEFF, 0xFFFFFFFF};
  struct Case {
    const char* name;
    WORD (*entry)(int i);
    std::vector<DWORD> expected;
  } cases[] = {
      // The ramp the shell writes for a linear setting: 256 i, the identity at 8 bits.
      {"256 i", [](int i) { return static_cast<WORD>(i * 256); }, {0xFF000000, 0xFF010203, 0xFF808080, 0xFFF5FEFF, 0xFFFFFFFF}},
      {"257 i", [](int i) { return static_cast<WORD>(i * 257); }, {0xFF000000, 0xFF010203, 0xFF808080, 0xFFF5FEFF, 0xFFFFFFFF}},
      {"256 i + 255", [](int i) { return static_cast<WORD>(i * 256 + 255); },
       {0xFF000000, 0xFF010203, 0xFF808080, 0xFFF5FEFF, 0xFFFFFFFF}},
      // Brighter by ten steps, saturating: the top stays at 255, as the hardware gives it.
      {"i + 10", [](int i) { return static_cast<WORD>(std::min(255, i + 10) * 256); },
       {0xFF0A0A0A, 0xFF0B0C0D, 0xFF8A8A8A, 0xFFFFFFFF, 0xFFFFFFFF}},
      {"inverted", [](int i) { return static_cast<WORD>((255 - i) * 256); },
       {0xFFFFFFFF, 0xFFFEFDFC, 0xFF7F7F7F, 0xFF0A0100, 0xFF000000}},
  };
  // For 256 i + 255 the entry of 0x80 is 0x80FF; its high byte gives 0x80, whereas rounding to the
  // nearest 8-bit value could give 0x81. Inverted, 0xF5 becomes 255 - 245 = 10 = 0x0A.
  for (const Case& c : cases) {
    D3DGAMMARAMP ramp;
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = c.entry(i);
    EXPECT_EQ(PresentedRow(d, ramp, colours), c.expected) << c.name;
  }
}

// DXT1 as Direct3D 8 lays it out: a pitch is one row of 4 x 4 blocks, a lock starts at a block
// and must cover whole blocks. Hand-made blocks (red, blue, green, white) come back exactly.
TEST(CompressedTextures, LockInBlocksAndDrawTheirColours) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(d.device->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture), D3D_OK);
  D3DSURFACE_DESC desc{};
  texture->GetLevelDesc(0, &desc);
  // An 8 x 8 level has 2 x 2 blocks of 8 bytes, so 32 bytes in all and 16 bytes for a row of
  // blocks.
  EXPECT_EQ(desc.Size, 4u * 8);
  D3DLOCKED_RECT whole{}, corner{};
  const RECT lowerRight{4, 4, 8, 8}, unaligned{1, 0, 4, 4};
  // The rectangle starts at x = 1, inside a block, so it has no byte address of its own and is
  // refused.
  EXPECT_EQ(texture->LockRect(0, &corner, &unaligned, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(texture->LockRect(0, &corner, &lowerRight, D3DLOCK_READONLY), D3D_OK);
  texture->UnlockRect(0);
  ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
  EXPECT_EQ(whole.Pitch, 16);
  // The lower right block is one row of blocks down and one block across, 16 + 8 = 24 bytes. The
  // comparison uses an address from an earlier lock, so it expects the managed memory to stay in
  // place between locks.
  EXPECT_EQ(static_cast<BYTE*>(corner.pBits) - static_cast<BYTE*>(whole.pBits), 16 + 8);
  // Each block: colour 0, colour 1 (5-6-5), then 2 bits a pixel, all choosing colour 0.
  const WORD colours[4] = {0xF800, 0x001F, 0x07E0, 0xFFFF};
  for (int b = 0; b < 4; ++b) {
    // Blocks are numbered by rows: 0 and 1 on top, 2 and 3 below. For b = 3 the offset is 1 * 16 +
    // 1 * 8 = 24, the lower right one. The colours use only empty or full channels, which expand
    // from 5-6-5 to exactly 0x00 or 0xFF.
    BYTE* block = static_cast<BYTE*>(whole.pBits) + (b / 2) * whole.Pitch + (b % 2) * 8;
    const WORD pair[2] = {colours[b], 0x0000};
    memcpy(block, pair, 4);
    memset(block + 4, 0, 4);
  }
  texture->UnlockRect(0);
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  d.device->SetTexture(0, texture);
  d.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DrawScreenQuad(d.device, 0, 0, 8, 8, 0xFFFFFFFF);
  d.device->SetTexture(0, nullptr);
  EXPECT_EQ(d.Pixel(1, 1), 0xFF0000u);
  EXPECT_EQ(d.Pixel(6, 1), 0x0000FFu);
  EXPECT_EQ(d.Pixel(1, 6), 0x00FF00u);
  EXPECT_EQ(d.Pixel(6, 6), 0xFFFFFFu);
  texture->Release();
}

// DXT5 reads its colours in four-colour order whichever end point is the greater. GL may hold an
// opaque DXT5 texture as DXT1, which reads equal end points, or a smaller first one, in
// three-colour order (index 3 black): drawn, every block shows its DXT5 colours, and alpha that
// arrives in a later upload shows through while the texture stays bound.
TEST(CompressedTextures, Dxt5ShowsItsColoursAndLaterAlpha) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  struct Block {
    WORD c0, c1;
    BYTE indices;  // the same 2-bit index for all sixteen texels
    DWORD expected;
  };
  const Block red{0xF800, 0x0000, 0xAA, 0xAA0000};    // index 2: two thirds red
  const Block green{0x07E0, 0x07E0, 0xFF, 0x00FF00};  // equal end points: every index is green
  const Block white{0xFFFF, 0x0000, 0x00, 0xFFFFFF};
  const Block blue{0x0000, 0x001F, 0xFF, 0x0000AA};   // first below second: index 3 is 2/3 blue
  const struct Case {
    const char* name;
    Block blocks[4];
  } cases[] = {{"four-colour order and equal end points", {red, green, white, white}},
               {"a first end point below the second", {red, blue, green, white}}};
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  d.device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d.device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d.device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d.device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d.device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  const UINT probe[4][2] = {{1, 1}, {6, 1}, {1, 6}, {6, 6}};
  for (const Case& c : cases) {
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(d.device->CreateTexture(8, 8, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &texture), D3D_OK);
    d.device->SetTexture(0, texture);
    // First opaque, then the last block with alpha 0: by end points 255 with every index 6
    // (which reads 0 when the first end point is not the greater), and by both end points 0.
    constexpr BYTE kOpaque[8] = {0xFF, 0xFF};
    const struct {
      const char* name;
      BYTE half[8];
    } lastAlphas[] = {{"opaque", {0xFF, 0xFF}},
                      {"every index 6", {0xFF, 0xFF, 0xB6, 0x6D, 0xDB, 0xB6, 0x6D, 0xDB}},
                      {"end points 0", {0, 0}}};
    for (const auto& last : lastAlphas) {
      const bool opaque = memcmp(last.half, kOpaque, 8) == 0;
      D3DLOCKED_RECT locked{};
      ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
      for (int b = 0; b < 4; ++b) {
        BYTE* block = static_cast<BYTE*>(locked.pBits) + (b / 2) * locked.Pitch + (b % 2) * 16;
        memcpy(block, b == 3 ? last.half : kOpaque, 8);
        memcpy(block + 8, &c.blocks[b].c0, 2);
        memcpy(block + 10, &c.blocks[b].c1, 2);
        memset(block + 12, c.blocks[b].indices, 4);
      }
      texture->UnlockRect(0);
      d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF00FF, 1.f, 0);
      DrawScreenQuad(d.device, 0, 0, 8, 8, 0xFFFFFFFF);
      for (int b = 0; b < 4; ++b) {
        const DWORD expected = b == 3 && !opaque ? 0xFF00FFu : c.blocks[b].expected;
        // A third's rounding is the decoder's own (one step either way).
        EXPECT_LE(ColorDistance(d.Pixel(probe[b][0], probe[b][1]), expected), 1)
            << c.name << ", block " << b << ", last block's alpha: " << last.name;
      }
    }
    d.device->SetTexture(0, nullptr);
    texture->Release();
  }
}

TEST(TextureMemory, TheBudgetFromTheEnvironmentRefusesWithOutOfVideoMemory) {
  setenv("BRENNMOOR_D3D8_TEXTURE_MEMORY", "1M", 1);
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  EXPECT_EQ(d.device->GetAvailableTextureMem(), 1u << 20);
  IDirect3DTexture8 *big = nullptr, *small = nullptr;
  // 512 x 512 x 4 bytes with its chain is more than a MiB.
  EXPECT_EQ(d.device->CreateTexture(512, 512, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &big), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(big, nullptr);
  ASSERT_EQ(d.device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &small), D3D_OK);
  // One level of 256 x 256 takes 262144 bytes and leaves 786432. Releasing the texture must return
  // them to the budget.
  EXPECT_EQ(d.device->GetAvailableTextureMem(), (1u << 20) - 256 * 256 * 4);
  small->Release();
  EXPECT_EQ(d.device->GetAvailableTextureMem(), 1u << 20);
  unsetenv("BRENNMOOR_D3D8_TEXTURE_MEMORY");
}

TEST(Multisampling, FourSamplesResolveOnReadBack) {
  HeadlessDevice d(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_4_SAMPLES);
  ASSERT_NE(d.device, nullptr);
  d.device->SetRenderState(D3DRS_ZENABLE, FALSE);
  d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
  // The quad ends at x = 4, and both probes lie well away from that edge, so the four samples of
  // each pixel agree and the resolved colours are exact.
  DrawScreenQuad(d.device, 0, 0, 4, 8, 0xFFFFFFFF);
  EXPECT_EQ(d.Pixel(1, 1), 0xFFFFFFu);
  EXPECT_EQ(d.Pixel(6, 1), 0u);
  EXPECT_EQ(d.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// What the stand-in leaves out fails with Direct3D 8's code and says so once on standard error.
TEST(Unsupported, EntryPointsFailWithTheirCodeAndWarnOnce) {
  HeadlessDevice d(8, 8);
  ASSERT_NE(d.device, nullptr);
  DWORD token = 0;
  // Starts out non-null so that the final check can tell that the refused CreateCubeTexture wrote
  // null.
  IDirect3DCubeTexture8* cube = reinterpret_cast<IDirect3DCubeTexture8*>(1);
  const float plane[4] = {};
  struct Case {
    const char* entry;
    std::function<HRESULT()> call;
    HRESULT expected;
  } cases[] = {
      {"IDirect3DDevice8::CreateStateBlock", [&] { return d.device->CreateStateBlock(D3DSBT_ALL, &token); },
       D3DERR_INVALIDCALL},
      {"IDirect3DDevice8::CreateCubeTexture",
       [&] { return d.device->CreateCubeTexture(8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube); },
       D3DERR_INVALIDCALL},
      {"IDirect3DDevice8::SetClipPlane", [&] { return d.device->SetClipPlane(0, plane); }, D3DERR_INVALIDCALL},
      {"IDirect3DDevice8::GetInfo", [&] { return d.device->GetInfo(1, nullptr, 0); }, S_FALSE},
  };
  for (const Case& c : cases) {
    // Both calls run inside one capture, and the text is compared as a whole, so a second warning
    // or any other output would fail the case. The return code must be the same both times, warned
    // or not.
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.call(), c.expected) << c.entry;
    EXPECT_EQ(c.call(), c.expected) << c.entry;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, std::string("d3d8: ") + c.entry + " is not supported by this Direct3D 8\n");
  }
  EXPECT_EQ(cube, nullptr);
}

}  // namespace
