// Display devices and monitors of the Win32 stand-in, from SDL's displays (XRandR outputs or
// Xinerama heads), so several monitors give several display devices. Without a display there
// is none.
#include <windows.h>

#include <SDL.h>

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "win32_window_internal.h"

namespace {

int DisplayCount() { return win32::EnsureSdlVideo() ? SDL_GetNumVideoDisplays() : 0; }

// "\\.\DISPLAY1" ... as Windows names display devices; returns the display index or -1.
int DisplayIndex(LPCSTR deviceName) {
  int number = 0;
  char tail = 0;
  if (deviceName == nullptr || sscanf(deviceName, "\\\\.\\DISPLAY%d%c", &number, &tail) != 1) return -1;
  return number >= 1 && number <= DisplayCount() ? number - 1 : -1;
}

// A monitor handle is the display index plus one (never 0, which means none).
HMONITOR MonitorHandle(int index) { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(index + 1)); }

void CopyText(char* target, size_t size, const char* text) { snprintf(target, size, "%s", text); }

}  // namespace

BOOL WINAPI EnumDisplayDevicesA(LPCSTR device, DWORD index, PDISPLAY_DEVICEA displayDevice,
                                DWORD flags) {
  if (displayDevice == nullptr) return FALSE;
  DWORD size = displayDevice->cb;
  if (device == nullptr) {
    if (index >= static_cast<DWORD>(DisplayCount())) return FALSE;
    memset(displayDevice, 0, sizeof(*displayDevice));
    displayDevice->cb = size;
    snprintf(displayDevice->DeviceName, sizeof(displayDevice->DeviceName), "\\\\.\\DISPLAY%u", index + 1);
    const char* name = SDL_GetDisplayName(static_cast<int>(index));
    snprintf(displayDevice->DeviceString, sizeof(displayDevice->DeviceString), "%s display %s",
             SDL_GetCurrentVideoDriver(), name != nullptr ? name : "");
    displayDevice->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
    if (index == 0) displayDevice->StateFlags |= DISPLAY_DEVICE_PRIMARY_DEVICE;
    CopyText(displayDevice->DeviceID, sizeof(displayDevice->DeviceID), "SDL\\DISPLAY");
    return TRUE;
  }
  // The monitors of one device: each display has exactly one.
  int display = DisplayIndex(device);
  if (display < 0 || index != 0) return FALSE;
  memset(displayDevice, 0, sizeof(*displayDevice));
  displayDevice->cb = size;
  snprintf(displayDevice->DeviceName, sizeof(displayDevice->DeviceName), "%s\\Monitor0", device);
  const char* name = SDL_GetDisplayName(display);
  snprintf(displayDevice->DeviceString, sizeof(displayDevice->DeviceString), "Monitor %s",
           name != nullptr ? name : "");
  displayDevice->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
  return TRUE;
}

BOOL WINAPI EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNumber, DEVMODEA* mode) {
  if (mode == nullptr) return FALSE;
  int display = deviceName == nullptr ? (DisplayCount() > 0 ? 0 : -1) : DisplayIndex(deviceName);
  if (display < 0) return FALSE;
  SDL_DisplayMode sdlMode;
  if (modeNumber == ENUM_CURRENT_SETTINGS || modeNumber == ENUM_REGISTRY_SETTINGS) {
    if (SDL_GetCurrentDisplayMode(display, &sdlMode) != 0) return FALSE;
  } else if (SDL_GetDisplayMode(display, static_cast<int>(modeNumber), &sdlMode) != 0) {
    return FALSE;
  }
  SDL_Rect bounds = {0, 0, sdlMode.w, sdlMode.h};
  SDL_GetDisplayBounds(display, &bounds);
  WORD size = mode->dmSize;
  memset(mode, 0, sizeof(*mode));
  mode->dmSize = size != 0 ? size : sizeof(DEVMODEA);
  snprintf(reinterpret_cast<char*>(mode->dmDeviceName), sizeof(mode->dmDeviceName), "DISPLAY%d", display + 1);
  mode->dmFields = DM_POSITION | DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
  mode->dmPosition = {bounds.x, bounds.y};
  mode->dmBitsPerPel = SDL_BITSPERPIXEL(sdlMode.format) == 24 ? 32 : SDL_BITSPERPIXEL(sdlMode.format);
  mode->dmPelsWidth = static_cast<DWORD>(sdlMode.w);
  mode->dmPelsHeight = static_cast<DWORD>(sdlMode.h);
  mode->dmDisplayFrequency = static_cast<DWORD>(sdlMode.refresh_rate);
  return TRUE;
}

HMONITOR WINAPI MonitorFromRect(LPCRECT rect, DWORD flags) {
  if (rect == nullptr) return nullptr;
  int best = -1;
  long bestArea = 0;
  int count = DisplayCount();
  for (int i = 0; i < count; ++i) {
    SDL_Rect b;
    if (SDL_GetDisplayBounds(i, &b) != 0) continue;
    long width = std::min<long>(rect->right, b.x + b.w) - std::max<long>(rect->left, b.x);
    long height = std::min<long>(rect->bottom, b.y + b.h) - std::max<long>(rect->top, b.y);
    // An empty rectangle on a display still lies on it.
    bool inside = rect->left >= b.x && rect->left < b.x + b.w && rect->top >= b.y && rect->top < b.y + b.h;
    long area = width > 0 && height > 0 ? width * height : (inside ? 0 : -1);
    if (area >= 0 && (best < 0 || area > bestArea)) {
      best = i;
      bestArea = area;
    }
  }
  if (best >= 0) return MonitorHandle(best);
  if (flags != MONITOR_DEFAULTTONULL && count > 0) return MonitorHandle(0);
  return nullptr;
}

BOOL WINAPI GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info) {
  if (info == nullptr) return FALSE;
  int index = static_cast<int>(reinterpret_cast<uintptr_t>(monitor)) - 1;
  SDL_Rect b;
  if (index < 0 || index >= DisplayCount() || SDL_GetDisplayBounds(index, &b) != 0) return FALSE;
  info->rcMonitor = {b.x, b.y, b.x + b.w, b.y + b.h};
  SDL_Rect usable = b;
  SDL_GetDisplayUsableBounds(index, &usable);
  info->rcWork = {usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
  info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

int WINAPI GetSystemMetrics(int index) {
  SDL_Rect b;
  if (DisplayCount() == 0 || SDL_GetDisplayBounds(0, &b) != 0) return 0;
  switch (index) {
    case SM_CXSCREEN: return b.w;
    case SM_CYSCREEN: return b.h;
    default: return 0;
  }
}
