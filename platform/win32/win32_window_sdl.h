// Internal bridge between the win32 window stand-in and the Direct3D 8 stand-in: the SDL window
// behind a window handle, so a device can render into it whichever backend made the window.
#pragma once

#include <windows.h>

struct SDL_Window;

// The SDL window a device renders into; NULL for an unknown handle or a window without a display.
SDL_Window* Win32GetSdlWindow(HWND window);
