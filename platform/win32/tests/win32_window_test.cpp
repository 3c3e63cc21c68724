// Windows, messages, monitors and GDI of the Win32 stand-in on a real (private Xvfb) display.
#include <gtest/gtest.h>  // before Xlib, whose macros (None, Bool) clash with it
#include <windows.h>

#include <SDL_keycode.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <thread>
#include <vector>

#include "win32_window_events.h"
#include "win32_window_internal.h"

namespace {

// Drives the window, message, painting, key and monitor functions against a real X display and
// checks both the Win32 view and what the X server holds. Windows of the test class report to
// RecordingProc, which appends each message to g_seen; PumpUntil dispatches messages until a
// condition holds, and Find and Seen search the record. Several tests open a second X connection
// to play another process, and must sync it before the code under test looks at its windows.
// WindowTest clears g_seen before each of its tests, since the vector outlives them all.
std::vector<MSG> g_seen;

// Records before the default handling runs, so messages that DefWindowProcA sends in turn land
// behind the one that caused them. The time and the point are left zero because no test reads
// them.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  g_seen.push_back({window, message, wParam, lParam, 0, {}});
  return DefWindowProcA(window, message, wParam, lParam);
}

// The class lives as long as the process, so it is registered for the first test only. A failed
// assertion leaves this helper before the flag is set, and the next test tries again.
void RegisterTestClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = RecordingProc;
  windowClass.lpszClassName = "Window Test";
  ASSERT_NE(RegisterClassA(&windowClass), 0);
  registered = true;
}

// Pumps messages for up to timeoutMs until pred() holds.
template <typename Pred> bool PumpUntil(Pred pred, int timeoutMs = 3000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  MSG msg;
  while (std::chrono::steady_clock::now() < end) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last look after the deadline, which also covers a timeout of 0, where the loop body does
  // not run at all.
  return pred();
}

// Returns the first match, not the latest. The pointer goes into g_seen and is void as soon as
// another message is recorded, so use it before pumping again.
const MSG* Find(HWND window, UINT message) {
  for (const MSG& m : g_seen) {
    if (m.hwnd == window && m.message == message) return &m;
  }
  return nullptr;
}

bool Seen(HWND window, UINT message) { return Find(window, message) != nullptr; }

// A window of another client has no record here; its X window id, cast to a handle, stands for it.
HWND AsHandle(Window window) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(window)); }

// A mapped window of another X client, as a preview or screensaver host makes one.
Window MapHost(Display* host, int x, int y, unsigned width, unsigned height) {
  Window window = XCreateSimpleWindow(host, DefaultRootWindow(host), x, y, width, height, 0, 0, 0);
  XMapWindow(host, window);
  // Xlib buffers requests. Without the sync the id could reach the code under test, which uses
  // another connection, before the server has created the window.
  XSync(host, False);
  return window;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestClass();
    g_seen.clear();
  }
};

TEST_F(WindowTest, CaptionedWindowKeepsTheAdjustedClientSize) {
  RECT rect = {50, 50, 650, 450};
  DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
  // The rectangle asks for a client area of 650 - 50 = 600 by 450 - 50 = 400; the call grows it by
  // the frame, and creation has to take the same frame off again.
  ASSERT_TRUE(AdjustWindowRect(&rect, style, FALSE));
  EXPECT_LT(rect.top, 50);
  HWND window = CreateWindowExA(0, "Window Test", "Captioned", style, rect.left, rect.top, rect.right - rect.left,
                                rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(Seen(window, WM_CREATE));
  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right, 600);
  EXPECT_EQ(client.bottom, 400);
  EXPECT_EQ(FindWindowA("window test", nullptr), window);  // class names ignore case
  EXPECT_EQ(FindWindowA(nullptr, "Captioned"), window);
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_TRUE(Seen(window, WM_DESTROY));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(FindWindowA("Window Test", nullptr), nullptr);
}

TEST_F(WindowTest, FindWindowSeesWindowsOfOtherClients) {
  // Another X client (as a second process would be) with a window of the class.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  Window foreign = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
  const char className[] = "Brennmoor Other";
  // The length leaves out the terminating zero, so the property holds just the characters of the
  // name.
  XChangeProperty(other, foreign, XInternAtom(other, "_BRENNMOOR_WINDOW_CLASS", False), XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(className), sizeof(className) - 1);
  XStoreName(other, foreign, "Other Title");
  XSync(other, False);
  EXPECT_NE(FindWindowA("Brennmoor Other", nullptr), nullptr);
  EXPECT_NE(FindWindowA(nullptr, "Other Title"), nullptr);
  // When both a class and a title are given, both have to match.
  EXPECT_EQ(FindWindowA("Brennmoor Other", "Wrong Title"), nullptr);
  XCloseDisplay(other);  // the server destroys the client's windows
  EXPECT_EQ(FindWindowA("Brennmoor Other", nullptr), nullptr);
}

TEST_F(WindowTest, QueueOrdersPostsBeforeTimersAndEndsWithQuit) {
  HWND window = CreateWindowExA(0, "Window Test", "Queue", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(SetTimer(window, 7, 20, nullptr), 7u);
  // Two timer periods pass, so the timer is already due when the message is posted. The post still
  // has to come out first.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  PostMessageA(window, WM_USER, 1, 2);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(msg.wParam, 1u);
  ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(msg.wParam, 7u);
  // A timer fires once per period, never in a burst for the periods it missed.
  EXPECT_FALSE(PeekMessageA(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE));
  // The second call reports FALSE because the first one already removed the timer.
  EXPECT_TRUE(KillTimer(window, 7));
  EXPECT_FALSE(KillTimer(window, 7));

  // A message for another window is left alone by a filtered GetMessage.
  HWND other = CreateWindowExA(0, "Window Test", "Other", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
  PostMessageA(other, WM_USER + 1, 0, 0);
  PostMessageA(window, WM_USER + 2, 0, 0);
  // WM_USER + 1 was posted earlier but belongs to the other window, so the filter has to pass over
  // it and deliver WM_USER + 2.
  ASSERT_EQ(GetMessageA(&msg, window, 0, 0), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
  DestroyWindow(other);  // its pending message goes with it
  PostQuitMessage(3);
  // FALSE is how GetMessageA reports WM_QUIT, with the exit code in wParam. A message still queued
  // for the destroyed window would come out here instead.
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  DestroyWindow(window);
}

TEST_F(WindowTest, ChildOfForeignWindowPaintsAndDiesWithItsHost) {
  Display* host = XOpenDisplay(nullptr);
  ASSERT_NE(host, nullptr);
  Window hostWindow = MapHost(host, 100, 100, 200, 150);
  HWND hostHandle = reinterpret_cast<HWND>(static_cast<uintptr_t>(hostWindow));

  RECT rect;
  ASSERT_TRUE(GetClientRect(hostHandle, &rect));
  EXPECT_EQ(rect.right, 200);
  EXPECT_EQ(rect.bottom, 150);
  HWND child = CreateWindowExA(0, "Window Test", "Child", WS_CHILD | WS_VISIBLE, 0, 0, rect.right, rect.bottom,
                               hostHandle, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);

  // A 2 x 2 bottom-up 24-bit bitmap: the bottom row red and green, the top row blue and white.
  const uint8_t bmp[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
                         40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,
                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  // A row is 2 x 3 = 6 bytes, padded to 8. Two rows make 16 bytes, and with 54 bytes of headers
  // that gives the file size of 70. Pixels are stored as blue, green, red, so 0, 0, 255 is red.
  HBITMAP bitmap = win32::DecodeBitmap(bmp, sizeof(bmp));
  ASSERT_NE(bitmap, nullptr);
  BITMAP info = {};
  ASSERT_EQ(GetObjectA(bitmap, sizeof(info), &info), static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(info.bmWidth, 2);
  EXPECT_EQ(info.bmHeight, 2);

  // Drawing has to wait for the paint request: what is drawn into a window that is not yet visible
  // is lost.
  ASSERT_TRUE(PumpUntil([&] { return Seen(child, WM_PAINT); }));
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(child, &paint);
  HDC memory = CreateCompatibleDC(dc);
  SelectObject(memory, bitmap);
  EXPECT_TRUE(BitBlt(dc, 0, 0, 2, 2, memory, 0, 0, SRCCOPY));
  // The memory DC goes before the bitmap, since a bitmap must not be deleted while it is selected
  // into a DC.
  DeleteDC(memory);
  EndPaint(child, &paint);

  // Read the host back through the other client: the child sits at its top-left corner.
  Window root, parentWindow, *children = nullptr;
  unsigned count = 0;
  // A count of 1 shows that the child is a real X child of the foreign window, not a top-level
  // window placed over it.
  ASSERT_TRUE(XQueryTree(host, hostWindow, &root, &parentWindow, &children, &count));
  ASSERT_EQ(count, 1u);
  XFree(children);
  XImage* image = XGetImage(host, hostWindow, 0, 0, 2, 2, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  // The mask drops the bits above the 24 colour bits, whose value is not defined. The second row
  // of the file is the top one, so blue is expected at the top left.
  EXPECT_EQ(XGetPixel(image, 0, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(XGetPixel(image, 1, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(XGetPixel(image, 0, 1) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(XGetPixel(image, 1, 1) & 0xFFFFFF, 0x00FF00u);
  XDestroyImage(image);
  DeleteObject(bitmap);

  // The server destroys the child together with its host. The child's side learns of it only
  // through an event, which has to turn into WM_DESTROY.
  XDestroyWindow(host, hostWindow);
  XSync(host, False);
  EXPECT_TRUE(PumpUntil([&] { return Seen(child, WM_DESTROY); }));
  XCloseDisplay(host);
  DestroyWindow(child);
}

// SDL and X11 windows must give a key the same virtual key.
TEST(KeyTranslation, SdlAndX11AgreeOnEveryKind) {
  // Each row gives one key as SDL, X11 and Win32 know it. Lower-case letter symbols map to the
  // upper-case code, the right Control key to the general VK_CONTROL, and F12 to VK_F1 + 11
  // because the function keys are numbered in sequence.
  struct Case {
    SDL_Keycode sdl;
    KeySym x11;
    WPARAM virtualKey;
  } cases[] = {
      {SDLK_a, XK_a, 'A'},           {SDLK_z, XK_z, 'Z'},          {SDLK_5, XK_5, '5'},
      {SDLK_SPACE, XK_space, ' '},   {SDLK_ESCAPE, XK_Escape, VK_ESCAPE},
      {SDLK_RETURN, XK_Return, VK_RETURN}, {SDLK_F12, XK_F12, VK_F1 + 11},
      {SDLK_RCTRL, XK_Control_R, VK_CONTROL}, {SDLK_HOME, XK_Home, 0xFF},  // no virtual key
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win32::VirtualKeyFromSdl(c.sdl), c.virtualKey) << c.sdl;
    EXPECT_EQ(win32::VirtualKeyFromKeySym(c.x11), c.virtualKey) << c.x11;
  }
}

TEST_F(WindowTest, KeysOnAPreviewChildArriveAsVirtualKeys) {
  Display* host = XOpenDisplay(nullptr);
  ASSERT_NE(host, nullptr);
  Window hostWindow = MapHost(host, 0, 0, 80, 60);
  HWND child = CreateWindowExA(0, "Window Test", "Child", WS_CHILD | WS_VISIBLE, 0, 0, 80, 60, AsHandle(hostWindow),
                               nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  XEvent event = {};
  event.xkey.type = KeyPress;
  event.xkey.display = host;
  // The event must name the X window behind the child, which the window record holds.
  event.xkey.window = win32::FindWindowRecord(child)->native->X11Window();
  // Key codes depend on the server's keyboard map, so the code for Escape is looked up instead of
  // written as a constant.
  event.xkey.keycode = XKeysymToKeycode(host, XK_Escape);
  // With KeyPressMask and no propagation, the server passes the event only to clients that
  // selected key presses on this very window, so the test also proves that the child listens for
  // them.
  ASSERT_TRUE(XSendEvent(host, event.xkey.window, False, KeyPressMask, &event));
  XSync(host, False);
  ASSERT_TRUE(PumpUntil([&] { return Seen(child, WM_KEYDOWN); }));
  EXPECT_EQ(Find(child, WM_KEYDOWN)->wParam, static_cast<WPARAM>(VK_ESCAPE));  // not the X keycode
  DestroyWindow(child);
  XCloseDisplay(host);
}

// A screensaver host's window: the top-level window fills it, follows its size, leaves input to
// the host and hides from FindWindowA of other processes; the host is the only monitor.
TEST_F(WindowTest, TopLevelWindowUnderAHostFillsAndFollowsIt) {
  Display* host = XOpenDisplay(nullptr);
  ASSERT_NE(host, nullptr);
  Window hostWindow = MapHost(host, 10, 10, 160, 120);
  // The host has to be set before the mode is queried and the window is created, since both take
  // their size from it.
  win32::SetHostWindow(hostWindow);
  DEVMODEA mode = {};
  mode.dmSize = sizeof(mode);
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
  EXPECT_EQ(mode.dmPelsWidth, 160u);
  EXPECT_EQ(mode.dmPelsHeight, 120u);
  HWND window = CreateWindowExA(WS_EX_TOPMOST, "Window Test", "Hosted", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080,
                                nullptr, nullptr, nullptr, nullptr);
  // Reset before the next assertion can leave the test, so that a failed creation does not carry
  // the host over into later tests.
  win32::SetHostWindow(0);
  ASSERT_NE(window, nullptr);
  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  // The host's 160 x 120 wins over the 1920 x 1080 asked for.
  EXPECT_EQ(client.right, 160);
  EXPECT_EQ(client.bottom, 120);

  Window ours = win32::FindWindowRecord(window)->native->X11Window();
  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(host, ours, &attributes));
  // all_event_masks joins the selections of all clients on the window, so none of them may have
  // asked for keys, buttons or pointer motion here.
  EXPECT_EQ(attributes.all_event_masks & (KeyPressMask | ButtonPressMask | PointerMotionMask), 0);
  Atom classProperty = XInternAtom(host, "_BRENNMOOR_WINDOW_CLASS", False);
  int count = 0;
  Atom* properties = XListProperties(host, ours, &count);
  // This is the property by which FindWindowA recognises the windows of other clients; without it
  // the class name cannot match.
  for (int i = 0; i < count; ++i) EXPECT_NE(properties[i], classProperty);
  if (properties != nullptr) XFree(properties);

  XResizeWindow(host, hostWindow, 90, 70);
  XSync(host, False);
  ASSERT_TRUE(PumpUntil([&] { return Seen(window, WM_SIZE); }));
  // Find returns the first WM_SIZE, so this also requires that none with the creation size was
  // recorded before. The width is in the low word, the height in the high word.
  EXPECT_EQ(Find(window, WM_SIZE)->lParam, MAKELONG(90, 70));
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right, 90);
  EXPECT_EQ(client.bottom, 70);
  DestroyWindow(window);
  XCloseDisplay(host);
}

TEST_F(WindowTest, ChildOfMissingHostIsRefused) {
  // The handle is an id that no X window is expected to have. A child without a live parent must
  // fail at creation; the second call checks the same for a null parent.
  EXPECT_EQ(CreateWindowExA(0, "Window Test", "Orphan", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                            reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1FFFFFF0)), nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(CreateWindowExA(0, "Window Test", "Orphan", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
}

// The fields are little-endian and the array starts out zero, so setting the lowest byte is enough
// for small values. The 14-byte file header and the 40-byte info header fill the array, and the
// pixels would start right behind it.
TEST(BitmapDecode, RejectsMalformedFiles) {
  uint8_t header[54] = {'B', 'M'};
  header[14] = 40;
  header[18] = 2;   // width 2
  header[22] = 2;   // height 2
  header[26] = 1;
  header[28] = 24;
  header[10] = 54;
  EXPECT_EQ(win32::DecodeBitmap(header, sizeof(header)), nullptr);  // pixels missing
  // 20 bytes hold the whole file header but end inside the info header.
  EXPECT_EQ(win32::DecodeBitmap(header, 20), nullptr);              // header cut short
  header[28] = 4;
  EXPECT_EQ(win32::DecodeBitmap(header, sizeof(header)), nullptr);  // unsupported depth
  EXPECT_EQ(win32::DecodeBitmap(nullptr, 100), nullptr);
}

TEST(Monitors, OneDisplayIsThePrimaryDeviceWithItsMode) {
  DISPLAY_DEVICEA device = {};
  device.cb = sizeof(device);
  ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 0, &device, 0));
  EXPECT_TRUE(device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP);
  EXPECT_TRUE(device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE);
  DISPLAY_DEVICEA monitor = {};
  monitor.cb = sizeof(monitor);
  // Given a device name, the function lists the monitors of that device instead of the devices.
  // Index 1 failing is what ends such a listing.
  EXPECT_TRUE(EnumDisplayDevicesA(device.DeviceName, 0, &monitor, 0));
  EXPECT_FALSE(EnumDisplayDevicesA(device.DeviceName, 1, &monitor, 0));
  EXPECT_FALSE(EnumDisplayDevicesA(nullptr, 1, &device, 0));

  DEVMODEA mode = {};
  mode.dmSize = sizeof(mode);
  ASSERT_TRUE(EnumDisplaySettingsA(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode));
  EXPECT_EQ(static_cast<int>(mode.dmPelsWidth), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(static_cast<int>(mode.dmPelsHeight), GetSystemMetrics(SM_CYSCREEN));
  RECT inside = {10, 10, 20, 20};
  EXPECT_NE(MonitorFromRect(&inside, MONITOR_DEFAULTTONULL), nullptr);
  // Lies wholly at negative coordinates, so it touches no monitor, and the flag alone decides
  // between null and the primary one.
  RECT outside = {-500, -500, -400, -400};
  EXPECT_EQ(MonitorFromRect(&outside, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_NE(MonitorFromRect(&outside, MONITOR_DEFAULTTOPRIMARY), nullptr);
}

}  // namespace
