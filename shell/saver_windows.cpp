// Saver windows, monitors and input: the monitor table, the window class and the three window
// arrangements (preview child, captioned test window, one topmost pop-up per monitor), the window
// procedure that decides which input ends the saver, and the Windows 9x password calls.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "shell/saver_shell.h"

namespace {

// Turns the desktop's monitors into saver windows and window messages into requests to stop.
// EnumerateMonitors has to run before CreateSaverWindows, which in full mode walks the table it
// filled. The static window procedure hands messages to the object behind TheApp; user input goes
// through RequestExit, whereas closing a window just sets quit for the frame loop.
// PreparePasswordCheck supplies the function that VerifyPassword calls, and without it an exit
// needs no password.
constexpr int kPreviewBitmapId = 432;
constexpr int kIconId = 224;

typedef DWORD(WINAPI* PwdChangePasswordProc)(LPCSTR registryKey, HWND parent, DWORD reserved1, DWORD reserved2);

// The text is passed as an argument, so a percent sign in a device name is harmless; longer text
// is cut to size - 1 characters and still terminated.
void CopyText(char* target, size_t size, const char* text) { snprintf(target, size, "%s", text); }

}  // namespace

// ---- Monitors ----

void SaverShell::EnumerateMonitors() {
  monitorCount = 0;
  DISPLAY_DEVICEA adapter;
  // i numbers the system's adapters and monitorCount the entries kept, so they drift apart once a
  // mirroring driver is skipped: adapters 0 and 2 become entries 0 and 1.
  for (DWORD i = 0; monitorCount < kMonitorCapacity; ++i) {
    memset(&adapter, 0, sizeof(adapter));
    adapter.cb = sizeof(adapter);
    if (!EnumDisplayDevicesA(nullptr, i, &adapter, 0)) break;
    if (adapter.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) continue;
    DISPLAY_DEVICEA monitorDevice;
    memset(&monitorDevice, 0, sizeof(monitorDevice));
    monitorDevice.cb = sizeof(monitorDevice);
    // The result is not needed: for an adapter without a monitor the zeroed record yields an empty
    // description.
    EnumDisplayDevicesA(adapter.DeviceName, 0, &monitorDevice, 0);

    MonitorInfo& info = monitors[monitorCount];
    memset(&info, 0, sizeof(info));
    CopyText(info.deviceString, sizeof(info.deviceString), adapter.DeviceString);
    CopyText(info.monitorString, sizeof(info.monitorString), monitorDevice.DeviceString);
    info.adapterIndex = -1;
    // An adapter outside the desktop keeps its entry with a null monitor, which CreateSaverWindows
    // passes over.
    if (adapter.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) {
      DEVMODEA mode;
      memset(&mode, 0, sizeof(mode));
      mode.dmSize = sizeof(mode);
      if (EnumDisplaySettingsA(adapter.DeviceName, ENUM_CURRENT_SETTINGS, &mode)) {
        bool primary = (adapter.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
        // Positions are desktop coordinates and may be negative left of or above the primary
        // monitor. A 1280-wide screen at x = 1024 gets left 1024 and right 2304.
        info.screenRect.left = primary ? 0 : mode.dmPosition.x;
        info.screenRect.top = primary ? 0 : mode.dmPosition.y;
        info.screenRect.right = info.screenRect.left + static_cast<LONG>(mode.dmPelsWidth);
        info.screenRect.bottom = info.screenRect.top + static_cast<LONG>(mode.dmPelsHeight);
        info.monitor = MonitorFromRect(&info.screenRect, MONITOR_DEFAULTTONULL);
      }
    }
    monitorCount += 1;
  }
}

// ---- Windows ----

HRESULT SaverShell::CreateSaverWindows() {
  WNDCLASSA windowClass = {};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = SaverWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconId));
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kSaverWindowClass;
  // The result is not tested; a failed registration shows up as a null window from
  // CreateWindowExA.
  RegisterClassA(&windowClass);

  switch (mode) {
    case RunMode::Preview: {
      RECT rect;
      // A missing or invalid host window fails here, leaving mainWindow null and the function
      // returning E_FAIL.
      if (!GetClientRect(parentWindow, &rect)) break;
      DWORD style = WS_CHILD | WS_VISIBLE;
      AdjustWindowRect(&rect, style, FALSE);
      mainWindow = CreateWindowExA(0, kSaverWindowClass, kSaverWindowClass, style, rect.left, rect.top,
                                   rect.right - rect.left, rect.bottom - rect.top, parentWindow, nullptr,
                                   instance, nullptr);
      break;
    }
    case RunMode::Test: {
      // This is the wanted client area, 600 x 400; AdjustWindowRect grows it by the frame and
      // caption, so the drawing surface keeps that size.
      RECT rect = {50, 50, 650, 450};
      DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
      AdjustWindowRect(&rect, style, FALSE);
      mainWindow = CreateWindowExA(0, kSaverWindowClass, kSaverWindowClass, style, rect.left, rect.top,
                                   rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                   instance, nullptr);
      break;
    }
    case RunMode::Full:
      for (int i = 0; i < monitorCount; ++i) {
        MonitorInfo& info = monitors[i];
        if (info.monitor == nullptr) continue;
        const RECT& r = info.screenRect;
        // The first window has no owner and becomes mainWindow; each later one is owned by it,
        // which ties their lifetimes together.
        info.window = CreateWindowExA(WS_EX_TOPMOST, kSaverWindowClass, kSaverWindowClass,
                                      WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                      r.bottom - r.top, mainWindow, nullptr, instance, nullptr);
        // mainWindow may already be set at this point, in which case the saver still runs on the
        // windows created so far.
        if (info.window == nullptr) return E_FAIL;
        if (mainWindow == nullptr) mainWindow = info.window;
      }
      break;
    default:
      break;
  }
  if (mainWindow == nullptr) return E_FAIL;
  SetCursor(nullptr);
  return 0;
}

LRESULT CALLBACK SaverShell::SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (TheApp == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  return TheApp->HandleWindowMessage(window, message, wParam, lParam);
}

LRESULT SaverShell::HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // WM_CREATE arrives while CreateWindowExA is still running, so mode and instance must be set
      // before the windows are created.
      if (mode == RunMode::Preview) previewBitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(kPreviewBitmapId));
      break;
    case WM_PAINT:
      if (mode == RunMode::Preview) {
        PAINTSTRUCT paint;
        // BeginPaint and EndPaint also mark the area as painted; without them Windows would keep
        // sending WM_PAINT.
        HDC windowDc = BeginPaint(window, &paint);
        HDC memoryDc = CreateCompatibleDC(windowDc);
        HGDIOBJ previous = SelectObject(memoryDc, previewBitmap);
        BITMAP bitmap = {};
        GetObjectA(previewBitmap, sizeof(bitmap), &bitmap);
        BitBlt(windowDc, 0, 0, bitmap.bmWidth, bitmap.bmHeight, memoryDc, 0, 0, SRCCOPY);
        // The old bitmap goes back in before the context is deleted, so previewBitmap is free to
        // be selected again at the next paint.
        SelectObject(memoryDc, previous);
        DeleteDC(memoryDc);
        EndPaint(window, &paint);
        return 0;
      }
      break;
    case WM_CLOSE:
    case WM_DESTROY:
      // Neither message reaches the default handler, so WM_CLOSE leaves the window alive while
      // RunSaver leaves its loop and shuts down; RunShell destroys it later.
      quit = true;
      return 1;
    case WM_SIZE:
      // A back buffer of the window's size follows the window (a resizable window, a host's
      // window that changed size); one of a chosen display mode keeps its size.
      if (device != nullptr && window == mainWindow && settings.UseDesktopSettings && LOWORD(lParam) > 0 &&
          HIWORD(lParam) > 0) {
        // The new size is just recorded and DoFrame performs the Reset, so several size changes
        // between two frames cost one Reset. A minimised window reports 0 x 0 and is filtered out
        // above.
        presentParameters.BackBufferWidth = LOWORD(lParam);
        presentParameters.BackBufferHeight = HIWORD(lParam);
        windowResized = true;
      }
      break;
    case WM_ACTIVATEAPP:
      // wParam is 0 when another application becomes active. A test window may lose the focus
      // without ending.
      if (wParam == 0 && mode != RunMode::Test) return RequestExit();
      break;
    case WM_SETCURSOR:
      // Answering here keeps the default handler from restoring the class's arrow cursor.
      if (mode == RunMode::Full) return 1;
      break;
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (mode != RunMode::Test) return RequestExit();
      break;
    case WM_MOUSEMOVE:
      if (mode != RunMode::Preview && settings.ExitOnMouseMove) {
        // From 30, thirty moves bring the count to 0 and the thirty-first to -1, which asks to
        // exit. This tolerates small jolts and the moves Windows reports without real movement.
        mouseMoveCountdown -= 1;
        if (mouseMoveCountdown < 0) return RequestExit();
      }
      break;
    case WM_SYSCOMMAND:
      if (mode == RunMode::Full && (wParam == SC_CLOSE || wParam == SC_NEXTWINDOW ||
                                    wParam == SC_PREVWINDOW || wParam == SC_SCREENSAVE)) {
        // Returning here withholds the command from the default handler even when the password was
        // refused, so the window is neither closed nor switched away from.
        return RequestExit();
      }
      break;
    case WM_POWERBROADCAST:
      // With a password function loaded, suspending does not end the saver and the message takes
      // the default path.
      if (wParam == PBT_APMSUSPEND && verifyPassword == nullptr) return RequestExit();
      break;
    case WM_TIMER:
      if (wParam == kPreviewTimer) {
        previewWait = 0;
        // Windows timers repeat, so this one is stopped after its first tick.
        KillTimer(window, kPreviewTimer);
      } else if (wParam == kFrameRateTimer) {
        // The timer ticks about once a second, so the frames counted since the last tick are the
        // rate.
        framesPerSecond = frameCounter;
        frameCounter = 0;
      }
      break;
    case WM_USER:
      SetTimer(window, kPreviewTimer, 500, nullptr);
      break;
    default:
      break;
  }
  return DefaultWindowMessage(window, message, wParam, lParam);
}

// ---- Windows 9x password ----

void SaverShell::PreparePasswordCheck() {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // Any failure in this method leaves verifyPassword null, which RequestExit treats as no password
  // set.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_READ, nullptr, &key,
                      &disposition) != ERROR_SUCCESS) {
    return;
  }
  DWORD value = 0;
  DWORD size = sizeof(value);
  DWORD type = 0;
  if (RegQueryValueExA(key, "ScreenSaveUsePassword", nullptr, &type, reinterpret_cast<LPBYTE>(&value),
                       &size) == ERROR_SUCCESS &&
      value != 0) {
    // The library stays loaded beyond this method because verifyPassword points into it;
    // ShutdownSaver frees it.
    passwordLibrary = LoadLibraryA("PASSWORD.CPL");
    if (passwordLibrary != nullptr) {
      verifyPassword = reinterpret_cast<VerifyScreenSavePwdProc>(
          reinterpret_cast<void*>(GetProcAddress(passwordLibrary, "VerifyScreenSavePwd")));
    }
  }
  RegCloseKey(key);
}

bool SaverShell::VerifyPassword() {
  // Show the password dialog over the surface the system is showing.
  if (presentParity == 0 && device != nullptr) device->Present(nullptr, nullptr, nullptr, nullptr);
  return verifyPassword != nullptr && verifyPassword(mainWindow) != 0;
}

// The function is looked up at run time, so a system lacking the library or the export does
// nothing here. The call has to finish before FreeLibrary unloads its code.
void SaverShell::ChangePassword() {
  HINSTANCE library = LoadLibraryA("MPR.DLL");
  if (library == nullptr) return;
  auto change = reinterpret_cast<PwdChangePasswordProc>(
      reinterpret_cast<void*>(GetProcAddress(library, "PwdChangePasswordA")));
  if (change != nullptr) change("SCRSAVE", parentWindow, 0, 0);
  FreeLibrary(library);
}
