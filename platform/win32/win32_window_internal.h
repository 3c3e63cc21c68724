// Shared state of the window, message and GDI parts of the Win32 stand-in: the table of the
// process's windows and the connections to the display behind them (SDL2 for top-level and
// pop-up windows, a private Xlib connection for preview children inside foreign windows).
#pragma once

#include <windows.h>

#include <string>

struct SDL_Window;
typedef struct _XDisplay Display;

namespace win32 {

struct WindowRecord {
  HWND handle = nullptr;
  std::string className;
  std::string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT clientRect = {};  // client area in desktop (or parent) coordinates
  HWND parent = nullptr;  // our parent window, or a foreign X11 window id as a handle
  HWND owner = nullptr;
  WNDPROC procedure = nullptr;
  HCURSOR classCursor = nullptr;  // what DefWindowProcA shows on WM_SETCURSOR
  HBRUSH classBackground = nullptr;
  SDL_Window* sdlWindow = nullptr;
  unsigned long x11Window = 0;  // the X11 window behind the record, when there is a display
  bool x11Gone = false;  // the X server destroyed it (the preview host went away)
  bool needsPaint = false;
};

// Looks a handle up; NULL for handles that are not live windows of this process.
WindowRecord* FindWindowRecord(HWND window);
WindowRecord* FindWindowBySdlId(unsigned sdlWindowId);
WindowRecord* FindWindowByX11(unsigned long x11Window);
// Calls visit for every live window, in creation order.
void VisitWindows(void (*visit)(WindowRecord&, void*), void* context);

// True once SDL's video subsystem runs (false without a display: windows are then records only,
// which is the headless twin the unit tests use).
bool EnsureSdlVideo();
// The stand-in's own Xlib connection (NULL without an X display); its errors are ignored, since
// foreign windows may vanish at any moment.
Display* X11Connection();

// The colour (0xRRGGBB) of a stock brush; false for any other handle.
bool StockBrushColour(HBRUSH brush, unsigned long* colour);

// Decodes BMP bytes (with or without the file header) into a GDI bitmap; NULL when malformed.
HBITMAP DecodeBitmap(const void* data, size_t size);

// Called by DestroyWindow so the queue drops the window's messages and timers.
void ForgetWindowMessages(HWND window);
// The cursor shown over our windows (SetCursor) must be reapplied when SDL windows appear.
void ApplyCursorVisibility();

}  // namespace win32
