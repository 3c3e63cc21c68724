// Shared state of the window, message and GDI parts of the Win32 stand-in: the table of the
// process's windows and the native window behind each record (see win32_window_backend.h).
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "win32_window_backend.h"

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
  std::unique_ptr<NativeWindow> native;
  bool needsPaint = false;
};

// Looks a handle up; NULL for handles that are not live windows of this process.
WindowRecord* FindWindowRecord(HWND window);
// The record whose native window is `native`; NULL when none.
WindowRecord* FindWindowByNative(const NativeWindow* native);
// Calls visit for every live window, in creation order.
void VisitWindows(void (*visit)(WindowRecord&, void*), void* context);

// The stand-in's own Xlib connection (NULL without an X display); its errors are ignored, since
// foreign windows may vanish at any moment.
Display* X11Connection();

// The colour (0xRRGGBB) of a stock brush; false for any other handle.
bool StockBrushColour(HBRUSH brush, unsigned long* colour);

// Decodes BMP bytes (with or without the file header) into a GDI bitmap; NULL when malformed.
HBITMAP DecodeBitmap(const void* data, size_t size);

// Called by DestroyWindow so the queue drops the window's messages and timers.
void ForgetWindowMessages(HWND window);

}  // namespace win32
