// SDL windows: captioned and borderless pop-up top-level windows, and the translation of SDL's
// events (input, focus, closing, SIGTERM and SIGINT) into the neutral events of the queue.
#include <windows.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include "win32_window_events.h"
#include "win32_window_internal.h"
#include "win32_x11_display.h"

namespace win32 {
namespace {

bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

class SdlWindow;

// SDL's window ids of the windows made here, so events find their records. Never destroyed:
// windows still open at exit are destroyed after every function's statics.
std::map<Uint32, SdlWindow*>& WindowsById() {
  static auto* windows = new std::map<Uint32, SdlWindow*>;
  return *windows;
}

unsigned long SdlX11Window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

class SdlWindow final : public NativeWindow {
 public:
  explicit SdlWindow(SDL_Window* window) : window_(window), x11Window_(SdlX11Window(window)) {
    WindowsById()[SDL_GetWindowID(window_)] = this;
  }
  ~SdlWindow() override {
    WindowsById().erase(SDL_GetWindowID(window_));
    SDL_DestroyWindow(window_);
  }
  void Show() override { SDL_ShowWindow(window_); }
  unsigned long X11Window() const override { return x11Window_; }
  void Vanished() override { x11Window_ = 0; }
  SDL_Window* RenderWindow() override { return window_; }

 private:
  SDL_Window* window_;
  unsigned long x11Window_;
};

WindowRecord* RecordOf(Uint32 windowId) {
  auto found = WindowsById().find(windowId);
  return found != WindowsById().end() ? FindWindowByNative(found->second) : nullptr;
}

void TranslateWindowEvent(const SDL_WindowEvent& event) {
  WindowRecord* record = RecordOf(event.windowID);
  if (record == nullptr) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: DeliverClose(*record); break;
    case SDL_WINDOWEVENT_EXPOSED: DeliverExpose(*record); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: DeliverResize(*record, event.data1, event.data2); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: DeliverFocus(true); break;
    // Focus moving between our own windows is no deactivation of the program.
    case SDL_WINDOWEVENT_FOCUS_LOST: DeliverFocus(SDL_GetKeyboardFocus() != nullptr); break;
    default: break;
  }
}

void TranslateEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // SDL turns SIGTERM and SIGINT into a quit request.
      DeliverQuitRequest();
      return;
    case SDL_WINDOWEVENT: TranslateWindowEvent(event.window); return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (WindowRecord* record = RecordOf(event.key.windowID)) {
        DeliverKey(*record, event.type == SDL_KEYDOWN, VirtualKeyFromSdl(event.key.keysym.sym),
                   static_cast<unsigned>(event.key.keysym.scancode), event.key.repeat != 0);
      }
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      WindowRecord* record = RecordOf(event.button.windowID);
      if (record == nullptr) return;
      MouseButton button;
      switch (event.button.button) {
        case SDL_BUTTON_LEFT: button = MouseButton::Left; break;
        case SDL_BUTTON_RIGHT: button = MouseButton::Right; break;
        case SDL_BUTTON_MIDDLE: button = MouseButton::Middle; break;
        default: return;
      }
      DeliverButton(*record, button, event.type == SDL_MOUSEBUTTONDOWN, event.button.x, event.button.y);
      return;
    }
    case SDL_MOUSEMOTION: {
      WindowRecord* record = RecordOf(event.motion.windowID);
      if (record == nullptr) return;
      WPARAM buttons = 0;
      if (event.motion.state & SDL_BUTTON_LMASK) buttons |= MK_LBUTTON;
      if (event.motion.state & SDL_BUTTON_RMASK) buttons |= MK_RBUTTON;
      if (event.motion.state & SDL_BUTTON_MMASK) buttons |= MK_MBUTTON;
      DeliverMotion(*record, buttons, event.motion.x, event.motion.y);
      return;
    }
    default: return;
  }
}

}  // namespace

bool EnsureSdlVideo() {
  static bool tried = false;
  static bool ready = false;
  if (!tried) {
    tried = true;
    const char* display = getenv("DISPLAY");
    if (display != nullptr && display[0] != '\0') {
      // SDL would keep the desktop's screen saver from starting while our windows exist; this
      // program is a screen saver and must not hold that off.
      SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
      // Windows delivers a click on a window that is just being activated; SDL drops a click
      // that it handles within 10 ms of the window's focus event, which happens whenever both
      // wait in the queue behind a slow frame.
      SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
      ready = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
  }
  return ready;
}

std::unique_ptr<NativeWindow> CreateSdlWindow(WindowRecord& record) {
  int width = record.clientRect.right - record.clientRect.left;
  int height = record.clientRect.bottom - record.clientRect.top;
  Uint32 flags = SDL_WINDOW_OPENGL;
  flags |= (record.style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  bool popup = !HasCaption(record.style);
  if (popup) {
    flags |= SDL_WINDOW_BORDERLESS;
    if (record.exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    // A pop-up must cover its monitor exactly whether or not a window manager runs: bypass it,
    // as X11 screen savers do (SDL's full-screen flags need a window manager to take effect).
    SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
  } else if (ResizableWindows()) {
    flags |= SDL_WINDOW_RESIZABLE;
  }
  SDL_Window* window = SDL_CreateWindow(record.title.c_str(), record.clientRect.left, record.clientRect.top,
                                        width, height, flags);
  if (popup) SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "0");
  if (window == nullptr) return nullptr;
  auto native = std::make_unique<SdlWindow>(window);
  PublishWindow(record, native->X11Window());
  // Hear of it when someone else destroys the window (a window manager, xdotool), as Windows
  // would tell the program with WM_DESTROY; and let the server paint the class background
  // where nothing renders, as Windows erases with the class brush.
  if (Display* display = X11Connection(); display != nullptr && native->X11Window() != 0) {
    XSelectInput(display, native->X11Window(), StructureNotifyMask);
    unsigned long colour = 0;
    if (StockBrushColour(record.classBackground, &colour)) {
      XSetWindowBackground(display, native->X11Window(), colour);
      XClearWindow(display, native->X11Window());
    }
    XFlush(display);
  }
  if (popup && (record.style & WS_VISIBLE)) {
    SDL_RaiseWindow(window);
    if (record.owner == nullptr) SDL_SetWindowInputFocus(window);
  }
  return native;
}

void PumpSdlEvents() {
  if (!EnsureSdlVideo()) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) TranslateEvent(event);
}

void WaitForEvents(int milliseconds) {
  if (EnsureSdlVideo()) {
    SDL_WaitEventTimeout(nullptr, milliseconds);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

void ApplyCursorVisibility(bool visible) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace win32
