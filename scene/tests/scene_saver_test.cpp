// The scene application on a headless device: a load without media degrades quietly and logs its
// steps in order, the frame's timing, and a device reset around the fade's default-pool surfaces.
#include "scene/scene_saver.h"

#include <mmsystem.h>

#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "d3d8_test_hooks.h"
#include "tests/support/headless_present.h"
#include "tests/support/scratch_folder.h"

// The shell reads the command line only in CreateShell, which these tests do not run; the real
// one comes with the program's entry point.
LPSTR WINAPI GetCommandLineA(void) {
  // Static, because the caller keeps using the pointer after the return, and an array rather than
  // a literal, because LPSTR points to writable characters.
  static char empty[] = "";
  return empty;
}

namespace {

// Builds the application around a device of its own, without CreateShell. The fixture owns the
// device and the Direct3D interface, while app holds copies of the pointers, so nothing may use
// app's device after TearDown.
class SceneSaverTest : public testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<SceneSaver>();
    app->devices.d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(app->devices.d3d, nullptr);
    pp = HeadlessPresentParameters(64, 48, D3DFMT_D24S8);
    // With the copy swap effect the back buffer keeps its contents after Present, so CentrePixel
    // can still read the frame that was drawn.
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    // Direct3D 8 lets a back buffer be locked only if it was created with this flag; CentrePixel
    // needs it.
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(app->devices.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                             D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
              S_OK);
    // DoFrame takes no arguments, so the device and the present parameters for its reset have to
    // be stored in app beforehand.
    app->device = device;
    app->presentParameters = pp;
    app->devices.choice.format = pp.BackBufferFormat;
    app->devices.choice.depthFormat = pp.AutoDepthStencilFormat;
    InitTextures(app->devices.d3d, device, pp.BackBufferFormat, nullptr);
    InitPool(device, nullptr);
    // A global that outlives each test. The tests compare it with exact times, so a value left by
    // an earlier one would upset them.
    ShaderTime = 0;
  }

  // GoogleTest runs this even when an assertion in SetUp failed, hence the null checks. Textures
  // and scene go first, then the device that made them, then the interface that made the device.
  void TearDown() override {
    if (app == nullptr) return;
    ReleaseTextures();
    app->ReleaseScene();
    if (device != nullptr) device->Release();
    if (app->devices.d3d != nullptr) app->devices.d3d->Release();
    // Replaces the interface and device handed over in SetUp, both of which are released by now.
    InitTextures(nullptr, nullptr, D3DFMT_UNKNOWN, nullptr);
  }

  DWORD CentrePixel() {
    IDirect3DSurface8* surface = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), S_OK);
    D3DLOCKED_RECT locked = {};
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    // Pitch is in bytes and may be wider than 64 pixels, so it is divided by 4 to step in DWORDs.
    // With a pitch of 256, row 24 and column 32 give index 24 * 64 + 32 = 1568.
    DWORD pixel = static_cast<const DWORD*>(locked.pBits)[24 * locked.Pitch / 4 + 32];
    surface->UnlockRect();
    // GetBackBuffer added a reference; one left behind would make a later Reset fail.
    surface->Release();
    return pixel;
  }

  std::unique_ptr<SceneSaver> app;
  D3DPRESENT_PARAMETERS pp = {};
  IDirect3DDevice8* device = nullptr;
};

TEST_F(SceneSaverTest, LoadWithoutMediaLogsEveryStepAndDrawsTheClearColour) {
  app->logFile.enabled = 1;
  const std::string logPath = ScratchPath("scene_load_log.txt");
  app->logFile.OpenLog(logPath.c_str());
  app->SetDeviceStates(device);
  EXPECT_EQ(app->LoadScene(device), 0);
  // Closed before it is read back, so that buffered lines are in the file.
  app->logFile.CloseLog();
  std::ifstream log(logPath);
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  const std::vector<std::string> expected = {"Sun Loaded.", "SkyBox Loaded.", "VShader Loaded.",
                                             "Textures was Loaded.", ""};
  // Lines logged ahead of the first step are ignored, but from there on the steps must follow one
  // another without a gap. The final empty string stands for a blank line after them.
  auto first = std::find(lines.begin(), lines.end(), expected[0]);
  ASSERT_LE(first + expected.size(), lines.end());
  EXPECT_EQ(std::vector<std::string>(first, first + expected.size()), expected);

  EXPECT_EQ(app->terrain.nx, 0);
  EXPECT_EQ(app->skyBox.setCount, 0);
  EXPECT_EQ(app->director.playlistCount, 0);
  app->settings.ShowTime = 0;
  app->settings.ShowFPS = 0;
  EXPECT_EQ(app->FrameMove(device, 250), 0);
  // FrameMove takes milliseconds and ShaderTime counts seconds: 250 gives 0.25.
  EXPECT_FLOAT_EQ(ShaderTime, 0.25f);
  EXPECT_EQ(app->RenderFrame(device), 0);
  EXPECT_EQ(CentrePixel() & 0xFFFFFF, 0x0000FFu);
}

TEST_F(SceneSaverTest, ShaderTimeWrapsByExactlyAThousandPi) {
  app->SetDeviceStates(device);
  app->LoadScene(device);
  ShaderTime = 3141.5f;
  app->FrameMove(device, 1000);  // 10 units, 1 second
  // 3141.5 + 1 = 3142.5 passes 1000 pi, about 3141.5928, and leaves about 0.907. Floats of this
  // size are some 0.00024 apart, so the tolerance cannot be much tighter.
  EXPECT_NEAR(ShaderTime, 3142.5f - 3141.5928f, 1e-3f);
}

TEST_F(SceneSaverTest, ResetReleasesAndRemakesTheFadeSurfaces) {
  app->SetDeviceStates(device);
  app->LoadScene(device);
  ASSERT_TRUE(app->shotFade.ok);
  // A marker value: it has to survive the release and the restore below.
  app->shotFade.alpha = 200;
  IDirect3DSurface8* level = nullptr;
  IDirect3DSurface8* keptTarget = nullptr;
  ASSERT_EQ(app->shotFade.texture->GetSurfaceLevel(0, &level), S_OK);
  device->GetRenderTarget(&keptTarget);
  device->SetRenderTarget(level, app->shotFade.depth);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0);  // the "captured image"
  device->SetRenderTarget(keptTarget, nullptr);
  // GetRenderTarget and GetSurfaceLevel both add references. Reset fails while a default-pool
  // surface is still referenced, so both are given back before the release is tested.
  keptTarget->Release();
  level->Release();
  app->ReleaseDeviceObjects();
  EXPECT_EQ(app->shotFade.texture, nullptr);
  EXPECT_EQ(app->shotFade.depth, nullptr);
  EXPECT_FALSE(app->shotFade.ok);
  app->ReleaseDeviceObjects();  // a failed Reset is retried: releasing twice is harmless
  ASSERT_EQ(device->Reset(&pp), S_OK);
  app->RestoreDeviceObjects(device);
  EXPECT_TRUE(app->shotFade.ok);
  EXPECT_NE(app->shotFade.texture, nullptr);
  EXPECT_EQ(app->shotFade.alpha, 200);  // the fade goes on with its picture
  ASSERT_EQ(app->shotFade.texture->GetSurfaceLevel(0, &level), S_OK);
  D3DSURFACE_DESC desc = {};
  level->GetDesc(&desc);
  IDirect3DSurface8* image = nullptr;
  // A default-pool render target cannot be locked, so its pixels are copied to a system-memory
  // surface first. CopyRects does not convert formats, which is why the format comes from the
  // description.
  ASSERT_EQ(device->CreateImageSurface(desc.Width, desc.Height, desc.Format, &image), S_OK);
  ASSERT_EQ(device->CopyRects(level, nullptr, 0, image, nullptr), S_OK);
  D3DLOCKED_RECT locked = {};
  ASSERT_EQ(image->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
  EXPECT_EQ(static_cast<const DWORD*>(locked.pBits)[0] & 0xFFFFFF, 0x336699u);
  image->UnlockRect();
  image->Release();
  level->Release();

  // Reset puts render states and transforms back to their defaults, so they have to be set again
  // before drawing.
  app->SetDeviceStates(device);
  D3DMATRIX projection;
  device->GetTransform(D3DTS_PROJECTION, &projection);
  // 0.9424778 radians is 54 degrees; half of it is 27 degrees, whose tangent of about 0.5095 gives
  // a scale of about 1.963.
  EXPECT_NEAR(projection._11, 1 / tanf(0.9424778f / 2), 1e-5f);
  EXPECT_EQ(projection._44, 1);
  DWORD alphaRef = 0;
  device->GetRenderState(D3DRS_ALPHAREF, &alphaRef);
  EXPECT_EQ(alphaRef, 48u);
  EXPECT_EQ(app->FrameMove(device, 40), 0);
  EXPECT_EQ(app->RenderFrame(device), 0);
}

TEST_F(SceneSaverTest, LostDeviceSkipsTheUpdateAndTheShellResetsAroundTheFade) {
  app->SetDeviceStates(device);
  app->LoadScene(device);
  app->FrameMove(device, 100);
  float shaderTime = ShaderTime;
  // While the device is lost and cannot be reset yet, FrameMove reports success but leaves
  // ShaderTime alone, so the animation does not jump.
  Direct3D8TestLoseDevice(device);
  EXPECT_EQ(app->FrameMove(device, 100), 0);
  EXPECT_EQ(ShaderTime, shaderTime);

  Direct3D8TestAllowReset(device);
  // An impossible time, so the check below proves that FrameMove stored a new one even though it
  // returned early.
  app->lastFrameTime = -1;
  EXPECT_EQ(app->FrameMove(device, 100), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(app->lastFrameTime, static_cast<float>(timeGetTime()));
  EXPECT_EQ(ShaderTime, shaderTime);

  // The shell's recovery: the fade's default-pool surfaces must be gone for Reset to succeed.
  EXPECT_EQ(app->DoFrame(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
  EXPECT_TRUE(app->shotFade.ok);
  EXPECT_EQ(app->DoFrame(), S_OK);
}

}  // namespace
