// The stand-in's own Xlib connection and what every window with an X11 window shares through it:
// the class and owner properties by which other processes find our windows (FindWindowA), the
// search of the window tree, and the size of foreign windows.
#include <windows.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "win32_x11_display.h"
#include "win32_window_internal.h"

namespace win32 {
namespace {

const char kClassProperty[] = "_BRENNMOOR_WINDOW_CLASS";

int IgnoreX11Error(Display*, XErrorEvent*) { return 0; }

std::string ReadStringProperty(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(display, window, property, 0, 256, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    if (format == 8) text.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return text;
}

// Depth-first search of the X11 window tree; a window manager puts client windows a level or
// two below the root, so a few levels are enough.
Window SearchTree(Display* display, Window window, const char* className, const char* title,
                  Atom classAtom, Atom netNameAtom, int depth) {
  bool classMatches =
      className == nullptr ||
      strcasecmp(ReadStringProperty(display, window, classAtom).c_str(), className) == 0;
  if (classMatches && (className != nullptr || title != nullptr)) {
    bool titleMatches = title == nullptr;
    if (!titleMatches) {
      std::string name = ReadStringProperty(display, window, netNameAtom);
      if (name.empty()) name = ReadStringProperty(display, window, XA_WM_NAME);
      titleMatches = name == title;
    }
    if (titleMatches && depth > 0) return window;
  }
  if (depth >= 4) return 0;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    found = SearchTree(display, children[i], className, title, classAtom, netNameAtom, depth + 1);
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

Display* X11Connection() {
  static bool tried = false;
  static Display* connection = nullptr;
  if (!tried) {
    tried = true;
    const char* name = getenv("DISPLAY");
    if (name != nullptr && name[0] != '\0') {
      XSetErrorHandler(IgnoreX11Error);
      connection = XOpenDisplay(nullptr);
    }
  }
  return connection;
}

void PublishWindow(const WindowRecord& record, unsigned long x11Window) {
  Display* display = X11Connection();
  if (display == nullptr || x11Window == 0) return;
  Atom property = XInternAtom(display, kClassProperty, False);
  XChangeProperty(display, x11Window, property, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(record.className.data()),
                  static_cast<int>(record.className.size()));
  // An owned window is transient for its owner, which is how X11 says the same thing.
  WindowRecord* owner = record.owner != nullptr ? FindWindowRecord(record.owner) : nullptr;
  if (owner != nullptr && owner->native != nullptr && owner->native->X11Window() != 0) {
    XSetTransientForHint(display, x11Window, owner->native->X11Window());
  }
  XFlush(display);
}

unsigned long FindX11Window(const char* className, const char* title) {
  Display* display = X11Connection();
  if (display == nullptr) return 0;
  Atom classAtom = XInternAtom(display, kClassProperty, False);
  Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  return SearchTree(display, DefaultRootWindow(display), className, title, classAtom, netName, 0);
}

bool X11WindowSize(unsigned long window, int* width, int* height) {
  Display* display = X11Connection();
  XWindowAttributes attributes;
  if (display == nullptr || window == 0 || !XGetWindowAttributes(display, window, &attributes)) return false;
  *width = attributes.width;
  *height = attributes.height;
  return true;
}

}  // namespace win32
