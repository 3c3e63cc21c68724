// Milliseconds per frame of the base shell (DoFrame: the frame routine, the 12-hour clock and
// the counter drawn from the digit textures, Present) against a bare Clear + Present frame on
// the same headless 640 x 480 device. Prints both and their ratio.
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "media/texture_manager.h"
#include "media/vertex_buffer_pool.h"
#include "shell/saver_shell.h"
#include "tests/support/headless_present.h"

LPSTR WINAPI GetCommandLineA(void) {
  static char line[] = "\"bench_shell_frame\" /t";
  return line;
}

namespace {

constexpr int kFrames = 300;

template <typename F> double MillisecondsPerFrame(F&& frame) {
  for (int i = 0; i < 10; ++i) frame();  // warm the program caches
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) frame();
  std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / kFrames;
}

}  // namespace

int main() {
  SaverShell shell;
  shell.devices.d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (shell.devices.d3d == nullptr) return 1;
  D3DPRESENT_PARAMETERS& p = shell.presentParameters;
  p = HeadlessPresentParameters(640, 480);
  if (FAILED(shell.devices.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                             D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &shell.device))) {
    fprintf(stderr, "no headless device\n");
    return 1;
  }
  IDirect3DDevice8* device = shell.device;
  InitTextures(shell.devices.d3d, device, p.BackBufferFormat, nullptr);
  InitPool(device, nullptr);
  shell.SetDeviceStates(device);
  shell.ShowLoadingScreen(device);
  shell.LoadDigitTextures();
  shell.settings.ShowTime = 1;
  shell.settings.ShowFPS = 1;
  shell.settings.DigClock_24H = 0;
  shell.framesPerSecond = 188;
  shell.lastFrameTime = timeGetTime();

  double bare = MillisecondsPerFrame([&] {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    device->BeginScene();
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
  });
  double framed = MillisecondsPerFrame([&] { shell.DoFrame(); });
  printf("shell frame (clock and counter): %.3f ms/frame\n", framed);
  printf("bare clear + present:            %.3f ms/frame\n", bare);
  printf("ratio shell / bare:              %.2f\n", bare > 0 ? framed / bare : 0.0);
  shell.ShutdownSaver();
  return 0;
}
