// Internal bridge between the win32 window stand-in and the Direct3D 8 stand-in: the SDL window
// behind a window handle, so a device can render into it.
#pragma once

#include <windows.h>

struct SDL_Window;

// The SDL window of a top-level or pop-up window; NULL for an unknown handle or a window that
// has no SDL window (a preview child inside a foreign X11 window).
SDL_Window* Win32GetSdlWindow(HWND window);
