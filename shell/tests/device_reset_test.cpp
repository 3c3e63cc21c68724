// The frame routine on a real headless device of the Direct3D 8 stand-in, lost and reset through
// its test hooks: no frame while lost, then the default-pool objects are released, the device
// reset, the objects and the device states restored, and frames resume with fresh timing.
#include <gtest/gtest.h>

#include <d3d8.h>

#include "d3d8_test_hooks.h"
#include "shell/saver_shell.h"
#include "win32_clock.h"
#include "tests/support/headless_present.h"

namespace {

class ResetShell : public SaverShell {
 public:
  void SetDeviceStates(IDirect3DDevice8* dev) override {
    events += "S";
    SaverShell::SetDeviceStates(dev);
  }
  int FrameMove(IDirect3DDevice8* dev, float elapsed) override {
    events += "F";
    lastElapsed = elapsed;
    return 0;
  }
  int RenderFrame(IDirect3DDevice8* dev) override {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    return 0;
  }
  // A default-pool render target, as the scene's shot fade holds one.
  void ReleaseDeviceObjects() override {
    events += "R";
    if (target != nullptr) target->Release();
    target = nullptr;
  }
  void RestoreDeviceObjects(IDirect3DDevice8* dev) override {
    events += "C";
    dev->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target);
  }

  std::string events;
  float lastElapsed = -1;
  IDirect3DTexture8* target = nullptr;
};

TEST(DeviceReset, LostFramesAreSkippedAndTheResetRestoresEverything) {
  win32::ManualClock clock(5000);
  win32::SetClock(&clock);
  ResetShell shell;
  shell.devices.d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(shell.devices.d3d, nullptr);
  D3DPRESENT_PARAMETERS& p = shell.presentParameters;
  p = HeadlessPresentParameters(320, 240);
  ASSERT_EQ(shell.devices.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                            D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &shell.device),
            D3D_OK);
  shell.RestoreDeviceObjects(shell.device);
  ASSERT_NE(shell.target, nullptr);
  shell.events.clear();
  shell.lastFrameTime = timeGetTime();

  clock.Advance(20);
  EXPECT_EQ(shell.DoFrame(), 0);
  EXPECT_FLOAT_EQ(shell.lastElapsed, 20.0f);
  EXPECT_EQ(shell.frameCounter, 1);

  Direct3D8TestLoseDevice(shell.device);
  clock.Advance(500);
  EXPECT_EQ(shell.DoFrame(), D3DERR_DEVICELOST);
  EXPECT_EQ(shell.DoFrame(), D3DERR_DEVICELOST);
  EXPECT_EQ(shell.frameCounter, 1);

  Direct3D8TestAllowReset(shell.device);
  shell.presentParity = 0;
  EXPECT_EQ(shell.DoFrame(), D3DERR_DEVICENOTRESET);
  // Released before the reset (Direct3D 8 refuses it otherwise), restored after, states last.
  EXPECT_EQ(shell.events, "FRCS");
  EXPECT_NE(shell.target, nullptr);
  EXPECT_EQ(shell.presentParity, 1);
  EXPECT_EQ(shell.device->TestCooperativeLevel(), D3D_OK);

  clock.Advance(16);
  EXPECT_EQ(shell.DoFrame(), 0);
  EXPECT_FLOAT_EQ(shell.lastElapsed, 16.0f);  // measured from the reset, not from the loss
  EXPECT_EQ(shell.frameCounter, 2);

  shell.ReleaseDeviceObjects();
  shell.ShutdownSaver();
  EXPECT_EQ(shell.device, nullptr);
  EXPECT_EQ(shell.devices.d3d, nullptr);
  win32::SetClock(nullptr);
}

}  // namespace
