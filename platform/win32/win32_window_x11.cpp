// X11 children of foreign windows, made with Xlib since SDL cannot create windows inside windows
// it does not own: the preview child of the host's window, and the window that fills a
// screensaver host's window (or the root window) and follows its size. Events of the stand-in's
// own connection become the queue's neutral events here.
#include <windows.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <stdio.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <vector>

#include "win32_window_events.h"
#include "win32_window_internal.h"
#include "win32_x11_display.h"

namespace win32 {
namespace {

class X11ChildWindow;

// Never destroyed: windows still open at exit are destroyed after every function's statics.
std::vector<X11ChildWindow*>& Children() {
  static auto* children = new std::vector<X11ChildWindow*>;
  return *children;
}

class X11ChildWindow final : public NativeWindow {
 public:
  X11ChildWindow(Window window, Window parent, bool fillsParent)
      : window_(window), parent_(parent), fillsParent_(fillsParent) {
    Children().push_back(this);
  }
  ~X11ChildWindow() override {
    std::erase(Children(), this);
    if (renderWindow_ != nullptr) SDL_DestroyWindow(renderWindow_);  // leaves the X11 window alone
    if (window_ != 0) {
      XDestroyWindow(X11Connection(), window_);
      XFlush(X11Connection());
    }
  }
  void Show() override {
    if (window_ == 0) return;
    XMapWindow(X11Connection(), window_);
    XFlush(X11Connection());
  }
  unsigned long X11Window() const override { return window_; }
  void Vanished() override { window_ = 0; }
  SDL_Window* RenderWindow() override {
    // SDL wraps the window only when a device renders into it (the preview child never does).
    if (renderWindow_ == nullptr && window_ != 0 && EnsureSdlVideo()) {
      SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
      renderWindow_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(window_));
      // SDL hears nothing of a window it did not make; told of its size changes on its own
      // connection, it keeps the drawable size a context presents into up to date.
      SDL_SysWMinfo info;
      SDL_VERSION(&info.version);
      if (renderWindow_ != nullptr && SDL_GetWindowWMInfo(renderWindow_, &info) && info.subsystem == SDL_SYSWM_X11) {
        XSelectInput(info.info.x11.display, window_, StructureNotifyMask);
        XFlush(info.info.x11.display);
      }
    }
    return renderWindow_;
  }

  Window window() const { return window_; }
  Window parent() const { return parent_; }
  bool fillsParent() const { return fillsParent_; }
  // The parent changed size: a filling child takes the new size.
  void FollowParent(int width, int height) {
    if (window_ == 0) return;
    XResizeWindow(X11Connection(), window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(X11Connection());
  }

 private:
  Window window_;
  Window parent_;
  bool fillsParent_;
  SDL_Window* renderWindow_ = nullptr;
};

X11ChildWindow* ChildByWindow(Window window) {
  for (X11ChildWindow* child : Children()) {
    if (child->window() == window) return child;
  }
  return nullptr;
}

WindowRecord* RecordByX11Window(Window window) {
  struct Search {
    Window window;
    WindowRecord* found;
  } search = {window, nullptr};
  VisitWindows(
      [](WindowRecord& record, void* context) {
        auto* s = static_cast<Search*>(context);
        if (s->found == nullptr && record.native != nullptr && record.native->X11Window() == s->window) {
          s->found = &record;
        }
      },
      &search);
  return search.found;
}

void TranslateEvent(Display* display, XEvent& event) {
  if (event.type == ConfigureNotify) {
    // Our filling children follow their parent; our own windows report their new size.
    for (X11ChildWindow* child : Children()) {
      if (child->fillsParent() && child->parent() == event.xconfigure.window) {
        child->FollowParent(event.xconfigure.width, event.xconfigure.height);
      }
    }
  }
  WindowRecord* record = RecordByX11Window(event.xany.window);
  if (record == nullptr) return;
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) DeliverExpose(*record);
      break;
    case ConfigureNotify:
      if (ChildByWindow(event.xconfigure.window) != nullptr) {
        DeliverResize(*record, event.xconfigure.width, event.xconfigure.height);
      }
      break;
    case DestroyNotify:
      // Destroyed behind our back: the host went away and took our child with it, or another
      // client destroyed one of our windows.
      if (event.xdestroywindow.window == event.xany.window) {
        record->native->Vanished();
        DeliverDestroyed(*record);
      }
      break;
    case KeyPress:
    case KeyRelease:
      DeliverKey(*record, event.type == KeyPress, VirtualKeyFromKeySym(XLookupKeysym(&event.xkey, 0)),
                 event.xkey.keycode, false);
      break;
    case ButtonPress:
    case ButtonRelease: {
      MouseButton button;
      switch (event.xbutton.button) {
        case Button1: button = MouseButton::Left; break;
        case Button2: button = MouseButton::Middle; break;
        case Button3: button = MouseButton::Right; break;
        default: return;  // the wheel
      }
      DeliverButton(*record, button, event.type == ButtonPress, event.xbutton.x, event.xbutton.y);
      break;
    }
    default: break;
  }
}

}  // namespace

std::unique_ptr<NativeWindow> CreateX11ChildWindow(WindowRecord& record, unsigned long parent) {
  Display* display = X11Connection();
  if (display == nullptr || parent == 0) return nullptr;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, parent, &attributes)) return nullptr;
  // Under a host, a top-level window fills the host's window whatever size it asked for.
  const bool fillsParent = (record.style & WS_CHILD) == 0;
  if (!fillsParent && parent == DefaultRootWindow(display)) {
    // A preview belongs in a host's small picture; on the root it would sit on the desktop.
    fprintf(stderr, "window: the root window cannot host a child window; not creating it\n");
    return nullptr;
  }
  if (fillsParent) record.clientRect = {0, 0, attributes.width, attributes.height};
  int width = record.clientRect.right - record.clientRect.left;
  int height = record.clientRect.bottom - record.clientRect.top;
  if (width <= 0 || height <= 0) return nullptr;
  // The child takes the screen's default visual, which GL renders into, whatever the host's
  // window has: a host may hand over a depth-32 window, into which GL draws nothing.
  const int screen = DefaultScreen(display);
  XSetWindowAttributes look = {};
  look.background_pixel = look.border_pixel = BlackPixel(display, screen);
  look.colormap = DefaultColormap(display, screen);
  Window child = XCreateWindow(display, parent, record.clientRect.left, record.clientRect.top,
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                               DefaultDepth(display, screen), InputOutput, DefaultVisual(display, screen),
                               CWBackPixel | CWBorderPixel | CWColormap, &look);
  XStoreName(display, child, record.title.c_str());
  if (parent == DefaultRootWindow(display)) {
    // On the root window itself: out of the window manager's hands and below every other
    // window, where the root's own picture would be.
    XSetWindowAttributes bypass = {};
    bypass.override_redirect = True;
    XChangeWindowAttributes(display, child, CWOverrideRedirect, &bypass);
    XLowerWindow(display, child);
  }
  // A host's window decides what input means (a screensaver host ends the saver itself), so the
  // filling child lets input pass to it; the preview child hears keys and clicks as on Windows.
  long input = fillsParent ? 0 : KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask;
  XSelectInput(display, child, ExposureMask | StructureNotifyMask | input);
  if (fillsParent) XSelectInput(display, parent, StructureNotifyMask);
  if (record.style & WS_VISIBLE) XMapWindow(display, child);
  XSync(display, False);
  XWindowAttributes check;
  if (child == 0 || !XGetWindowAttributes(display, child, &check)) return nullptr;
  if (!fillsParent) PublishWindow(record, child);
  return std::make_unique<X11ChildWindow>(child, parent, fillsParent);
}

void PumpX11Events() {
  Display* display = X11Connection();
  if (display == nullptr) return;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    TranslateEvent(display, event);
  }
}

}  // namespace win32
