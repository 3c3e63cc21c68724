// Windows of the Win32 stand-in: the class table, the window table, window creation over SDL2
// (captioned and borderless pop-up windows) and Xlib (children of a foreign X11 window, the
// preview host), client rectangles, the cursor, and FindWindowA across the processes on the display.
#include <windows.h>
#include <commctrl.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "win32_dialog.h"
#include "win32_window_internal.h"
#include "win32_window_sdl.h"

namespace win32 {
namespace {

// ---- State ----

struct WindowClass {
  WNDCLASSA info;
  std::string name;
};

// Handles start far above any X11 resource id (at most 29 bits), so a foreign X11 window id
// passed as a handle (the preview host) never collides with one of ours.
constexpr uintptr_t kFirstHandle = 0x40000000;

struct WindowState {
  std::vector<WindowClass> classes;
  std::vector<std::unique_ptr<WindowRecord>> windows;
  uintptr_t nextHandle = kFirstHandle;
  bool sdlTried = false;
  bool sdlReady = false;
  bool x11Tried = false;
  Display* x11 = nullptr;
  bool cursorVisible = true;
};

WindowState& State() {
  static WindowState state;
  return state;
}

// Non-client metrics of a captioned window: a 3-pixel frame and a 20-pixel caption. Only
// AdjustWindowRect and CreateWindowExA use them, so client sizes come out exactly as asked.
constexpr LONG kFrame = 3;
constexpr LONG kCaption = 20;

bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

const char kClassProperty[] = "_BRENNMOOR_WINDOW_CLASS";

int IgnoreX11Error(Display*, XErrorEvent*) { return 0; }

const WindowClass* FindClass(const char* name) {
  if (name == nullptr) return nullptr;
  for (const WindowClass& c : State().classes) {
    if (strcasecmp(c.name.c_str(), name) == 0) return &c;
  }
  return nullptr;
}

unsigned long SdlX11Window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

// Marks an X11 window with its window class so that other processes' FindWindowA sees it.
void PublishClass(unsigned long x11Window, const std::string& className) {
  Display* display = X11Connection();
  if (display == nullptr || x11Window == 0) return;
  Atom property = XInternAtom(display, kClassProperty, False);
  XChangeProperty(display, x11Window, property, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(className.data()),
                  static_cast<int>(className.size()));
  XFlush(display);
}

// An owned window is transient for its owner, which is how X11 says the same thing.
void PublishOwner(const WindowRecord& record) {
  Display* display = X11Connection();
  WindowRecord* owner = record.owner != nullptr ? FindWindowRecord(record.owner) : nullptr;
  if (display == nullptr || owner == nullptr || owner->x11Window == 0 || record.x11Window == 0) return;
  XSetTransientForHint(display, record.x11Window, owner->x11Window);
  XFlush(display);
}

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
Window SearchX11Tree(Display* display, Window window, const char* className, const char* title,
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
    found = SearchX11Tree(display, children[i], className, title, classAtom, netNameAtom, depth + 1);
  }
  if (children != nullptr) XFree(children);
  return found;
}

WindowRecord* NewRecord() {
  auto record = std::make_unique<WindowRecord>();
  record->handle = reinterpret_cast<HWND>(State().nextHandle++);
  State().windows.push_back(std::move(record));
  return State().windows.back().get();
}

void RemoveRecord(HWND window) {
  auto& windows = State().windows;
  for (auto it = windows.begin(); it != windows.end(); ++it) {
    if ((*it)->handle == window) {
      windows.erase(it);
      return;
    }
  }
}

// A child of a foreign X11 window (the preview host): made with Xlib, since SDL cannot
// create windows inside windows it does not own.
bool CreateX11Child(WindowRecord& record, Window parent) {
  Display* display = X11Connection();
  if (display == nullptr || parent == 0) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, parent, &attributes)) return false;
  int width = record.clientRect.right - record.clientRect.left;
  int height = record.clientRect.bottom - record.clientRect.top;
  if (width <= 0 || height <= 0) return false;
  Window child = XCreateSimpleWindow(display, parent, record.clientRect.left, record.clientRect.top,
                                     width, height, 0, BlackPixel(display, DefaultScreen(display)),
                                     BlackPixel(display, DefaultScreen(display)));
  XStoreName(display, child, record.title.c_str());
  XSelectInput(display, child, ExposureMask | StructureNotifyMask | KeyPressMask | ButtonPressMask);
  if (record.style & WS_VISIBLE) XMapWindow(display, child);
  XSync(display, False);
  XWindowAttributes check;
  if (child == 0 || !XGetWindowAttributes(display, child, &check)) return false;
  record.x11Window = child;
  return true;
}

bool CreateSdlWindow(WindowRecord& record) {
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
  }
  record.sdlWindow = SDL_CreateWindow(record.title.c_str(), record.clientRect.left,
                                      record.clientRect.top, width, height, flags);
  if (popup) SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "0");
  if (record.sdlWindow == nullptr) return false;
  record.x11Window = SdlX11Window(record.sdlWindow);
  // Hear of it when someone else destroys the window (a window manager, xdotool), as Windows
  // would tell the program with WM_DESTROY; and let the server paint the class background
  // where nothing renders, as Windows erases with the class brush.
  if (Display* display = X11Connection(); display != nullptr && record.x11Window != 0) {
    XSelectInput(display, record.x11Window, StructureNotifyMask);
    unsigned long colour = 0;
    if (StockBrushColour(record.classBackground, &colour)) {
      XSetWindowBackground(display, record.x11Window, colour);
      XClearWindow(display, record.x11Window);
    }
    XFlush(display);
  }
  if (popup && (record.style & WS_VISIBLE)) {
    SDL_RaiseWindow(record.sdlWindow);
    if (record.owner == nullptr) SDL_SetWindowInputFocus(record.sdlWindow);
  }
  return true;
}

}  // namespace

// ---- Internal interface ----

WindowRecord* FindWindowRecord(HWND window) {
  for (auto& record : State().windows) {
    if (record->handle == window) return record.get();
  }
  return nullptr;
}

WindowRecord* FindWindowBySdlId(unsigned sdlWindowId) {
  for (auto& record : State().windows) {
    if (record->sdlWindow != nullptr && SDL_GetWindowID(record->sdlWindow) == sdlWindowId) {
      return record.get();
    }
  }
  return nullptr;
}

WindowRecord* FindWindowByX11(unsigned long x11Window) {
  for (auto& record : State().windows) {
    if (record->x11Window == x11Window) return record.get();
  }
  return nullptr;
}

void VisitWindows(void (*visit)(WindowRecord&, void*), void* context) {
  // Copy the handles first: a visitor may destroy windows.
  std::vector<HWND> handles;
  for (auto& record : State().windows) handles.push_back(record->handle);
  for (HWND handle : handles) {
    if (WindowRecord* record = FindWindowRecord(handle)) visit(*record, context);
  }
}

bool EnsureSdlVideo() {
  WindowState& state = State();
  if (!state.sdlTried) {
    state.sdlTried = true;
    const char* display = getenv("DISPLAY");
    if (display != nullptr && display[0] != '\0') {
      // SDL would keep the desktop's screen saver from starting while our windows exist; this
      // program is a screen saver and must not hold that off.
      SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
      // Windows delivers a click on a window that is just being activated; SDL drops a click
      // that it handles within 10 ms of the window's focus event, which happens whenever both
      // wait in the queue behind a slow frame.
      SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
      state.sdlReady = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
  }
  return state.sdlReady;
}

Display* X11Connection() {
  WindowState& state = State();
  if (!state.x11Tried) {
    state.x11Tried = true;
    const char* name = getenv("DISPLAY");
    if (name != nullptr && name[0] != '\0') {
      XSetErrorHandler(IgnoreX11Error);
      state.x11 = XOpenDisplay(nullptr);
    }
  }
  return state.x11;
}

void ApplyCursorVisibility() {
  if (State().sdlReady) SDL_ShowCursor(State().cursorVisible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace win32

using win32::State;
using win32::WindowRecord;

// ---- Classes and windows ----

ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
  if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
      windowClass->lpfnWndProc == nullptr) {
    return 0;
  }
  if (win32::FindClass(windowClass->lpszClassName) != nullptr) return 0;  // as Windows: exists
  State().classes.push_back({*windowClass, windowClass->lpszClassName});
  State().classes.back().info.lpszClassName = State().classes.back().name.c_str();
  return static_cast<ATOM>(0xC000 + State().classes.size());
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
  if (rect == nullptr) return FALSE;
  if (win32::HasCaption(style)) {
    rect->left -= win32::kFrame;
    rect->right += win32::kFrame;
    rect->top -= win32::kFrame + win32::kCaption;
    rect->bottom += win32::kFrame;
  }
  return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
  const win32::WindowClass* windowClass = win32::FindClass(className);
  if (windowClass == nullptr || width < 0 || height < 0) return nullptr;
  RECT client = {x, y, x + width, y + height};
  if (win32::HasCaption(style)) {
    client.left += win32::kFrame;
    client.right -= win32::kFrame;
    client.top += win32::kFrame + win32::kCaption;
    client.bottom -= win32::kFrame;
  }
  bool child = (style & WS_CHILD) != 0;
  if (child && parent == nullptr) return nullptr;
  WindowRecord* ourParent = parent != nullptr ? win32::FindWindowRecord(parent) : nullptr;

  WindowRecord* record = win32::NewRecord();
  record->className = windowClass->name;
  record->title = windowName != nullptr ? windowName : "";
  record->style = style;
  record->exStyle = exStyle;
  record->clientRect = client;
  record->procedure = windowClass->info.lpfnWndProc;
  record->classCursor = windowClass->info.hCursor;
  record->classBackground = windowClass->info.hbrBackground;
  if (child) {
    record->parent = parent;
  } else {
    record->owner = parent;
  }
  HWND handle = record->handle;

  bool created = true;
  if (child) {
    // Children of our own windows are records only; a foreign parent is an X11 window id.
    if (ourParent == nullptr) {
      created = win32::CreateX11Child(*record, static_cast<Window>(reinterpret_cast<uintptr_t>(parent)));
    }
  } else if (win32::EnsureSdlVideo()) {
    created = win32::CreateSdlWindow(*record);
    win32::ApplyCursorVisibility();
  }
  if (!created) {
    win32::RemoveRecord(handle);
    return nullptr;
  }
  win32::PublishClass(record->x11Window, record->className);
  win32::PublishOwner(*record);
  record->needsPaint = (style & WS_VISIBLE) != 0;

  CREATESTRUCTA create = {param, instance, menu, parent, height, width, y, x,
                          static_cast<LONG>(style), windowName, className, exStyle};
  if (record->procedure(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  return win32::FindWindowRecord(handle) != nullptr ? handle : nullptr;
}

BOOL WINAPI DestroyWindow(HWND window) {
  WindowRecord* record = win32::FindWindowRecord(window);
  if (record == nullptr) return FALSE;
  // Owned and child windows go first, as on Windows.
  std::vector<HWND> dependents;
  for (auto& other : State().windows) {
    if (other->owner == window || other->parent == window) dependents.push_back(other->handle);
  }
  for (HWND dependent : dependents) DestroyWindow(dependent);
  record = win32::FindWindowRecord(window);
  if (record == nullptr) return TRUE;
  WNDPROC procedure = record->procedure;
  procedure(window, WM_DESTROY, 0, 0);
  record = win32::FindWindowRecord(window);
  if (record == nullptr) return TRUE;
  if (record->sdlWindow != nullptr) {
    SDL_DestroyWindow(record->sdlWindow);
  } else if (record->x11Window != 0 && !record->x11Gone) {
    if (Display* display = win32::X11Connection()) {
      XDestroyWindow(display, record->x11Window);
      XFlush(display);
    }
  }
  win32::ForgetWindowMessages(window);
  win32::RemoveRecord(window);
  return TRUE;
}

BOOL WINAPI IsWindow(HWND window) {
  return win32::FindWindowRecord(window) != nullptr || win32::IsDialogWindow(window);
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
  if (rect == nullptr) return FALSE;
  if (WindowRecord* record = win32::FindWindowRecord(window)) {
    *rect = {0, 0, record->clientRect.right - record->clientRect.left,
             record->clientRect.bottom - record->clientRect.top};
    return TRUE;
  }
  // A foreign X11 window (the preview host).
  Display* display = win32::X11Connection();
  XWindowAttributes attributes;
  if (display == nullptr || window == nullptr ||
      !XGetWindowAttributes(display, static_cast<Window>(reinterpret_cast<uintptr_t>(window)),
                            &attributes)) {
    return FALSE;
  }
  *rect = {0, 0, attributes.width, attributes.height};
  return TRUE;
}

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
  if (win32::IsDialogWindow(window)) return win32::DialogGetWindowRect(window, rect);
  WindowRecord* record = win32::FindWindowRecord(window);
  if (record == nullptr || rect == nullptr) return FALSE;
  *rect = record->clientRect;
  if (win32::HasCaption(record->style)) AdjustWindowRect(rect, record->style, FALSE);
  return TRUE;
}

HWND WINAPI GetWindow(HWND window, UINT command) {
  WindowRecord* record = win32::FindWindowRecord(window);
  if (record == nullptr || command != GW_OWNER) return nullptr;
  return record->owner;
}

BOOL WINAPI ShowWindow(HWND window, int command) {
  if (win32::IsDialogWindow(window)) return win32::DialogShowWindow(window, command);
  WindowRecord* record = win32::FindWindowRecord(window);
  if (record == nullptr) return FALSE;
  BOOL wasVisible = (record->style & WS_VISIBLE) != 0;
  record->style |= WS_VISIBLE;
  if (record->sdlWindow != nullptr) SDL_ShowWindow(record->sdlWindow);
  record->needsPaint = true;
  return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND window) { return win32::FindWindowRecord(window) != nullptr; }

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  WindowRecord* record = win32::FindWindowRecord(window);
  if (record == nullptr) return FALSE;
  record->needsPaint = true;
  return TRUE;
}

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) {
  if (className == nullptr && windowName == nullptr) return nullptr;
  for (auto& record : State().windows) {
    if ((className == nullptr || strcasecmp(record->className.c_str(), className) == 0) &&
        (windowName == nullptr || record->title == windowName)) {
      return record->handle;
    }
  }
  // Windows of other processes on the same display.
  Display* display = win32::X11Connection();
  if (display == nullptr) return nullptr;
  Atom classAtom = XInternAtom(display, win32::kClassProperty, False);
  Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Window found = win32::SearchX11Tree(display, DefaultRootWindow(display), className, windowName,
                                      classAtom, netName, 0);
  return found != 0 ? reinterpret_cast<HWND>(static_cast<uintptr_t>(found)) : nullptr;
}

SDL_Window* Win32GetSdlWindow(HWND window) {
  WindowRecord* record = win32::FindWindowRecord(window);
  return record != nullptr ? record->sdlWindow : nullptr;
}

// ---- Cursor and icons ----

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  static int arrow;
  return name == IDC_ARROW ? reinterpret_cast<HCURSOR>(&arrow) : nullptr;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
  // The window icon is the desktop's business; any resource id gives a token handle.
  static int icon;
  return name != nullptr ? reinterpret_cast<HICON>(&icon) : nullptr;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  static HCURSOR current = LoadCursorA(nullptr, IDC_ARROW);
  HCURSOR previous = current;
  current = cursor;
  State().cursorVisible = cursor != nullptr;
  win32::ApplyCursorVisibility();
  return previous;
}

int WINAPI ShowCursor(BOOL show) {
  static int counter = 0;
  counter += show ? 1 : -1;
  State().cursorVisible = counter >= 0;
  win32::ApplyCursorVisibility();
  return counter;
}

void WINAPI InitCommonControls(void) {}
