// The native side of a window record, one backend per kind of window: an SDL window (captioned
// and pop-up top-level windows), an X11 child inside a foreign X11 window (the preview host, the
// window a screensaver host hands over), and a record alone where there is no display. The
// window table, GDI and the Direct3D device reach every kind through this interface; each
// backend turns its own events into window messages through win32_window_events.h.
#pragma once

#include <memory>

struct SDL_Window;

namespace win32 {

struct WindowRecord;

class NativeWindow {
 public:
  // Destroys the native window, unless the display server already has.
  virtual ~NativeWindow() = default;
  virtual void Show() = 0;
  // The X11 window behind it while it exists (GDI paints into it, other processes find it by its
  // properties); 0 for none.
  virtual unsigned long X11Window() const = 0;
  // The display server destroyed the window behind our back (its foreign parent went away).
  virtual void Vanished() = 0;
  // The SDL window a GL context renders into; NULL where nothing can render.
  virtual SDL_Window* RenderWindow() = 0;
};

// Each returns NULL when the native window cannot be made; the record's style, title, client
// rectangle and class background are set beforehand.
std::unique_ptr<NativeWindow> CreateSdlWindow(WindowRecord& record);
std::unique_ptr<NativeWindow> CreateX11ChildWindow(WindowRecord& record, unsigned long parent);
std::unique_ptr<NativeWindow> CreateHeadlessWindow(WindowRecord& record);

// True once SDL's video subsystem runs (false without a display: windows are then headless).
bool EnsureSdlVideo();
// Turn the backends' pending events into window messages.
void PumpSdlEvents();
void PumpX11Events();
// Waits up to `milliseconds` for an event of any backend.
void WaitForEvents(int milliseconds);
// The cursor shown over our windows (SetCursor) must be reapplied when SDL windows appear.
void ApplyCursorVisibility(bool visible);

// When set, top-level windows are X11 children filling this foreign window (a screensaver host's
// window or the root window) and follow its size; the monitors are that window alone. Its
// windows take no input and publish no class, so several processes can each draw into one.
void SetHostWindow(unsigned long x11Window);
unsigned long HostWindow();
// Captioned windows can be resized by the user.
void SetResizableWindows(bool resizable);
bool ResizableWindows();

}  // namespace win32
