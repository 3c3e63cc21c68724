// A device on a real window (private Xvfb): the back buffer takes the window's size, and
// Present shows it upright through the gamma ramp, read back from the X server.
#include <gtest/gtest.h>  // before Xlib, whose macros (None, Bool) clash with it
#include <windows.h>
#include <d3d8.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace {

void Pump(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  MSG msg;
  while (std::chrono::steady_clock::now() < end) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The screen's pixel at (x, y) as 0xRRGGBB.
DWORD ScreenPixel(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xDEADBEEF;
  const DWORD pixel = static_cast<DWORD>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

TEST(WindowedDevice, PresentsUprightThroughTheGammaRampIntoTheWindow) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = "D3D8 Window Test";
  ASSERT_NE(RegisterClassA(&windowClass), 0);
  HWND window = CreateWindowExA(0, "D3D8 Window Test", "Device", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  Pump(100);

  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  IDirect3DDevice8* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                              &device),
            D3D_OK);
  // Size 0 takes the window's client area.
  EXPECT_EQ(pp.BackBufferWidth, 64u);
  EXPECT_EQ(pp.BackBufferHeight, 48u);

  D3DGAMMARAMP ramp;
  for (int i = 0; i < 256; ++i) {
    ramp.red[i] = ramp.green[i] = static_cast<WORD>(i * 257);
    ramp.blue[i] = static_cast<WORD>((255 - i) * 257);
  }
  device->SetGammaRamp(D3DSGR_NO_CALIBRATION, &ramp);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1.f, 0);
  D3DRECT top{0, 0, 64, 8};
  device->Clear(1, &top, D3DCLEAR_TARGET, 0xFFFF0000, 1.f, 0);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  Pump(100);

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(ScreenPixel(display, 32, 2), 0xFF00FFu);   // red band on top, blue inverted by the ramp
  EXPECT_EQ(ScreenPixel(display, 32, 40), 0x00FFFFu);  // green below
  XCloseDisplay(display);

  EXPECT_EQ(device->Release(), 0u);
  d3d->Release();
  DestroyWindow(window);
}

}  // namespace
