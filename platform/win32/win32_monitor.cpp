// Display devices and monitors of the Win32 stand-in: one display device with one monitor per
// XRandR monitor (or SDL display), so several heads give several devices. Without a display
// there is none.
#include <windows.h>

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "win32_window_internal.h"
#include "win32_x11_display.h"

namespace {

// ---- Monitors ----

struct Monitor {
  std::string name;
  SDL_Rect bounds;
  int bitsPerPixel;
  int refresh;
};

// Under a host, its window is the whole desktop: the program covers it as it would a monitor.
bool HostMonitor(std::vector<Monitor>* monitors) {
  Display* display = win32::X11Connection();
  int width = 0, height = 0;
  if (win32::HostWindow() == 0 || !win32::X11WindowSize(win32::HostWindow(), &width, &height)) return false;
  int depth = DefaultDepth(display, DefaultScreen(display));
  monitors->push_back({"host window", {0, 0, width, height}, depth >= 24 ? 32 : depth, 60});
  return true;
}

// XRandR's monitors when the X server has them (RandR 1.5 lists every active head, even where
// SDL folds them into one display), else SDL's displays.
std::vector<Monitor> Monitors() {
  std::vector<Monitor> monitors;
  if (HostMonitor(&monitors)) return monitors;
  if (Display* display = win32::X11Connection()) {
    int count = 0;
    XRRMonitorInfo* info = nullptr;
    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase)) {
      info = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    }
    int depth = DefaultDepth(display, DefaultScreen(display));
    for (int i = 0; info != nullptr && i < count; ++i) {
      char* name = info[i].name != None ? XGetAtomName(display, info[i].name) : nullptr;
      Monitor m = {name != nullptr ? name : "", {info[i].x, info[i].y, info[i].width, info[i].height},
                   depth >= 24 ? 32 : depth, 60};
      if (name != nullptr) XFree(name);
      // The primary monitor first, as Windows numbers it.
      if (info[i].primary) {
        monitors.insert(monitors.begin(), m);
      } else {
        monitors.push_back(m);
      }
    }
    if (info != nullptr) XRRFreeMonitors(info);
  }
  if (!monitors.empty() || !win32::EnsureSdlVideo()) return monitors;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_DisplayMode mode;
    Monitor m = {SDL_GetDisplayName(i) != nullptr ? SDL_GetDisplayName(i) : "", {0, 0, 0, 0}, 32, 60};
    if (SDL_GetDisplayBounds(i, &m.bounds) != 0) continue;
    if (SDL_GetCurrentDisplayMode(i, &mode) == 0) {
      m.bitsPerPixel = SDL_BITSPERPIXEL(mode.format) == 24 ? 32 : static_cast<int>(SDL_BITSPERPIXEL(mode.format));
      m.refresh = mode.refresh_rate;
    }
    monitors.push_back(m);
  }
  return monitors;
}

// "\\.\DISPLAY1" ... as Windows names display devices; returns the monitor index or -1.
int DisplayIndex(LPCSTR deviceName, int count) {
  int number = 0;
  char tail = 0;
  if (deviceName == nullptr || sscanf(deviceName, "\\\\.\\DISPLAY%d%c", &number, &tail) != 1) return -1;
  return number >= 1 && number <= count ? number - 1 : -1;
}

// A monitor handle is the monitor index plus one (never 0, which means none).
HMONITOR MonitorHandle(int index) { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(index + 1)); }

}  // namespace

BOOL WINAPI EnumDisplayDevicesA(LPCSTR device, DWORD index, PDISPLAY_DEVICEA displayDevice, DWORD flags) {
  if (displayDevice == nullptr) return FALSE;
  std::vector<Monitor> monitors = Monitors();
  DWORD size = displayDevice->cb;
  if (device == nullptr) {
    if (index >= monitors.size()) return FALSE;
    memset(displayDevice, 0, sizeof(*displayDevice));
    displayDevice->cb = size;
    snprintf(displayDevice->DeviceName, sizeof(displayDevice->DeviceName), "\\\\.\\DISPLAY%u", index + 1);
    snprintf(displayDevice->DeviceString, sizeof(displayDevice->DeviceString), "X11 display %s",
             monitors[index].name.c_str());
    displayDevice->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
    if (index == 0) displayDevice->StateFlags |= DISPLAY_DEVICE_PRIMARY_DEVICE;
    snprintf(displayDevice->DeviceID, sizeof(displayDevice->DeviceID), "X11\\DISPLAY");
    return TRUE;
  }
  // The monitors of one device: each has exactly one.
  int display = DisplayIndex(device, static_cast<int>(monitors.size()));
  if (display < 0 || index != 0) return FALSE;
  memset(displayDevice, 0, sizeof(*displayDevice));
  displayDevice->cb = size;
  snprintf(displayDevice->DeviceName, sizeof(displayDevice->DeviceName), "%.20s\\Monitor0", device);
  snprintf(displayDevice->DeviceString, sizeof(displayDevice->DeviceString), "Monitor %s",
           monitors[static_cast<size_t>(display)].name.c_str());
  displayDevice->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
  return TRUE;
}

BOOL WINAPI EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNumber, DEVMODEA* mode) {
  if (mode == nullptr) return FALSE;
  // Only the mode in force is known; the list of modes is Direct3D's business.
  if (modeNumber != ENUM_CURRENT_SETTINGS && modeNumber != ENUM_REGISTRY_SETTINGS && modeNumber != 0) return FALSE;
  std::vector<Monitor> monitors = Monitors();
  int count = static_cast<int>(monitors.size());
  int display = deviceName == nullptr ? (count > 0 ? 0 : -1) : DisplayIndex(deviceName, count);
  if (display < 0) return FALSE;
  const Monitor& m = monitors[static_cast<size_t>(display)];
  WORD size = mode->dmSize;
  memset(mode, 0, sizeof(*mode));
  mode->dmSize = size != 0 ? size : sizeof(DEVMODEA);
  snprintf(reinterpret_cast<char*>(mode->dmDeviceName), sizeof(mode->dmDeviceName), "DISPLAY%d", display + 1);
  mode->dmFields = DM_POSITION | DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  mode->dmPosition = {m.bounds.x, m.bounds.y};
  mode->dmBitsPerPel = static_cast<DWORD>(m.bitsPerPixel);
  mode->dmPelsWidth = static_cast<DWORD>(m.bounds.w);
  mode->dmPelsHeight = static_cast<DWORD>(m.bounds.h);
  mode->dmDisplayFrequency = static_cast<DWORD>(m.refresh);
  return TRUE;
}

HMONITOR WINAPI MonitorFromRect(LPCRECT rect, DWORD flags) {
  if (rect == nullptr) return nullptr;
  std::vector<Monitor> monitors = Monitors();
  int best = -1;
  long bestArea = 0;
  for (size_t i = 0; i < monitors.size(); ++i) {
    const SDL_Rect& b = monitors[i].bounds;
    long width = std::min<long>(rect->right, b.x + b.w) - std::max<long>(rect->left, b.x);
    long height = std::min<long>(rect->bottom, b.y + b.h) - std::max<long>(rect->top, b.y);
    // An empty rectangle on a monitor still lies on it.
    bool inside = rect->left >= b.x && rect->left < b.x + b.w && rect->top >= b.y && rect->top < b.y + b.h;
    long area = width > 0 && height > 0 ? width * height : (inside ? 0 : -1);
    if (area >= 0 && (best < 0 || area > bestArea)) {
      best = static_cast<int>(i);
      bestArea = area;
    }
  }
  if (best >= 0) return MonitorHandle(best);
  if (flags != MONITOR_DEFAULTTONULL && !monitors.empty()) return MonitorHandle(0);
  return nullptr;
}

BOOL WINAPI GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
  if (info == nullptr) return FALSE;
  std::vector<Monitor> monitors = Monitors();
  int index = static_cast<int>(reinterpret_cast<uintptr_t>(monitor)) - 1;
  if (index < 0 || index >= static_cast<int>(monitors.size())) return FALSE;
  const SDL_Rect& b = monitors[static_cast<size_t>(index)].bounds;
  info->rcMonitor = {b.x, b.y, b.x + b.w, b.y + b.h};
  info->rcWork = info->rcMonitor;
  info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

int WINAPI GetSystemMetrics(int index) {
  std::vector<Monitor> monitors = Monitors();
  if (monitors.empty()) return 0;
  switch (index) {
    case SM_CXSCREEN: return monitors[0].bounds.w;
    case SM_CYSCREEN: return monitors[0].bounds.h;
    default: return 0;
  }
}
