// Windows of the Win32 stand-in: the class table, the window table, window creation (each kind
// of window is one backend of win32_window_backend.h), client rectangles, the cursor, and
// FindWindowA across the processes on the display.
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "win32_dialog.h"
#include "win32_window_internal.h"
#include "win32_window_sdl.h"
#include "win32_x11_display.h"

namespace win32 {
namespace {

// ---- State ----

struct WindowClass {
  // Copied by value at registration; CreateWindowExA takes the procedure, cursor and background
  // from here into each new record.
  WNDCLASSA info;
  std::string name;
};

// Handles start far above any X11 resource id (at most 29 bits), so a foreign X11 window id
// passed as a handle (the preview host) never collides with one of ours.
constexpr uintptr_t kFirstHandle = 0x40000000;

// One instance per process, reached through State(). No lock guards it.
struct WindowState {
  std::vector<WindowClass> classes;
  // Held by pointer, so a WindowRecord keeps its address while the vector grows. It dies only when
  // RemoveRecord erases it.
  std::vector<std::unique_ptr<WindowRecord>> windows;
  // Only counts up. A handle is not given out twice, so one kept after its window is gone finds no
  // record instead of a newer window.
  uintptr_t nextHandle = kFirstHandle;
  // The outcome of the last SetCursor or ShowCursor call, kept so that CreateNative can apply it
  // to an SDL window made later.
  bool cursorVisible = true;
  // X11 id of the host's window; 0 means there is none and top-level windows get their own.
  unsigned long hostWindow = 0;
  bool resizable = false;
};

WindowState& State() {
  static WindowState state;
  return state;
}

// Non-client metrics of a captioned window: a 3-pixel frame and a 20-pixel caption. Only
// AdjustWindowRect and CreateWindowExA use them, so client sizes come out exactly as asked.
constexpr LONG kFrame = 3;
constexpr LONG kCaption = 20;

// WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Testing for non-zero would also
// accept a window with just a thin border, so both must be set.
bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

// The result points into the class vector, so it holds only until the next RegisterClassA.
// CreateWindowExA copies what it needs before it runs any window procedure, which might register a
// class.
const WindowClass* FindClass(const char* name) {
  if (name == nullptr) return nullptr;
  for (const WindowClass& c : State().classes) {
    if (strcasecmp(c.name.c_str(), name) == 0) return &c;
  }
  return nullptr;
}

// The record is in the table at once, with nothing but its handle set. The caller must fill it in,
// or take it out again with RemoveRecord if creation fails.
WindowRecord* NewRecord() {
  auto record = std::make_unique<WindowRecord>();
  record->handle = reinterpret_cast<HWND>(State().nextHandle++);
  State().windows.push_back(std::move(record));
  return State().windows.back().get();
}

// Erasing the record also destroys its native window, so pointers to either are dead afterwards.
// An unknown handle is ignored.
void RemoveRecord(HWND window) {
  auto& windows = State().windows;
  for (auto it = windows.begin(); it != windows.end(); ++it) {
    if ((*it)->handle == window) {
      windows.erase(it);
      return;
    }
  }
}

// A foreign handle is the X11 id itself, so the conversion is a plain cast; FindWindowA does the
// reverse.
unsigned long ForeignWindow(HWND handle) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(handle)); }

// The one place that chooses a window's backend: children of our own windows are records only;
// a foreign parent (or, for a top-level window, the host's window) gets an X11 child; other
// top-level windows are SDL windows where there is a display.
std::unique_ptr<NativeWindow> CreateNative(WindowRecord& record, bool child, bool ourParent) {
  // Reads record.parent, which CreateWindowExA must have set by now. The child test comes before
  // the host test, so children stay with their parent even when a host window is set.
  if (child) return ourParent ? CreateHeadlessWindow(record) : CreateX11ChildWindow(record, ForeignWindow(record.parent));
  if (State().hostWindow != 0) return CreateX11ChildWindow(record, State().hostWindow);
  if (EnsureSdlVideo()) {
    std::unique_ptr<NativeWindow> native = CreateSdlWindow(record);
    ApplyCursorVisibility(State().cursorVisible);
    return native;
  }
  return CreateHeadlessWindow(record);
}

}  // namespace

// ---- Internal interface ----

WindowRecord* FindWindowRecord(HWND window) {
  for (auto& record : State().windows) {
    if (record->handle == window) return record.get();
  }
  return nullptr;
}

// CreateWindowExA stores the native pointer only after the backend has returned it, so a lookup
// made while a backend is still building its window does not find that window.
WindowRecord* FindWindowByNative(const NativeWindow* native) {
  for (auto& record : State().windows) {
    if (record->native.get() == native) return record.get();
  }
  return nullptr;
}

void VisitWindows(void (*visit)(WindowRecord&, void*), void* context) {
  // Copy the handles first: a visitor may destroy windows.
  std::vector<HWND> handles;
  for (auto& record : State().windows) handles.push_back(record->handle);
  for (HWND handle : handles) {
    // Looked up afresh each time, which skips windows destroyed by an earlier visit. Windows
    // created during the visits are not in the copied list and are not visited.
    if (WindowRecord* record = FindWindowRecord(handle)) visit(*record, context);
  }
}

// CreateNative reads this per window, so it has to be set before the program creates its top-level
// windows; existing ones keep their backend.
void SetHostWindow(unsigned long x11Window) { State().hostWindow = x11Window; }
unsigned long HostWindow() { return State().hostWindow; }
void SetResizableWindows(bool resizable) { State().resizable = resizable; }
bool ResizableWindows() { return State().resizable; }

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
  // The new class is already counted, so the first one gets 0xC001. Classes are not removed, which
  // keeps the numbers distinct.
  return static_cast<ATOM>(0xC000 + State().classes.size());
}

// Grows a client rectangle to the outer one. With a caption, {0, 0, 640, 480} becomes {-3, -23,
// 643, 483}, which is 646 by 506. A menu adds no height.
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

// The order matters: the record is filled in first because the backend reads it, then the native
// window is made, and WM_CREATE comes last so that the procedure can already use the handle.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
  const win32::WindowClass* windowClass = win32::FindClass(className);
  if (windowClass == nullptr || width < 0 || height < 0) return nullptr;
  RECT client = {x, y, x + width, y + height};
  // The inverse of AdjustWindowRect: position (-3, -23) with size 646 by 506 gives back the client
  // rectangle {0, 0, 640, 480}.
  if (win32::HasCaption(style)) {
    client.left += win32::kFrame;
    client.right -= win32::kFrame;
    client.top += win32::kFrame + win32::kCaption;
    client.bottom -= win32::kFrame;
  }
  bool child = (style & WS_CHILD) != 0;
  if (child && parent == nullptr) return nullptr;
  // Null for a foreign parent as well as for none; for a child this picks between a bare record
  // and an X11 child window.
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
  // Just one of the two is set. DestroyWindow follows both links, while GetWindow reports the
  // owner alone.
  if (child) {
    record->parent = parent;
  } else {
    record->owner = parent;
  }
  // Kept apart from the record, which the WM_CREATE handler may destroy.
  HWND handle = record->handle;

  record->native = win32::CreateNative(*record, child, ourParent != nullptr);
  // The procedure has not heard of this window yet, so the record goes without a WM_DESTROY.
  if (record->native == nullptr) {
    win32::RemoveRecord(handle);
    return nullptr;
  }
  record->needsPaint = (style & WS_VISIBLE) != 0;

  // CREATESTRUCTA lists height before width and y before x. It carries the outer position and size
  // as the caller passed them, not the client rectangle.
  CREATESTRUCTA create = {param, instance, menu, parent, height, width, y, x,
                          static_cast<LONG>(style), windowName, className, exStyle};
  // A result of -1 refuses the window. DestroyWindow then still sends WM_DESTROY, so the procedure
  // can release what it had set up.
  if (record->procedure(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  // The handler may have destroyed the window itself and still returned success; the caller must
  // not get that dead handle.
  return win32::FindWindowRecord(handle) != nullptr ? handle : nullptr;
}

// Each call out to a window procedure can destroy more windows, this one included, so the record
// is looked up again after every such step. Finding it gone counts as success.
BOOL WINAPI DestroyWindow(HWND window) {
  WindowRecord* record = win32::FindWindowRecord(window);
  if (record == nullptr) return FALSE;
  // Owned and child windows go first, as on Windows.
  std::vector<HWND> dependents;
  // Collected first, because the recursive calls erase entries from the very vector this loop
  // walks.
  for (auto& other : State().windows) {
    if (other->owner == window || other->parent == window) dependents.push_back(other->handle);
  }
  for (HWND dependent : dependents) DestroyWindow(dependent);
  record = win32::FindWindowRecord(window);
  if (record == nullptr) return TRUE;
  WNDPROC procedure = record->procedure;
  // The record is still in the table here, so the handler can query the window, for example with
  // GetClientRect.
  procedure(window, WM_DESTROY, 0, 0);
  record = win32::FindWindowRecord(window);
  if (record == nullptr) return TRUE;
  // Done after WM_DESTROY, since the handler may still have posted messages to this window.
  win32::ForgetWindowMessages(window);
  win32::RemoveRecord(window);
  return TRUE;
}

// Dialogs are kept outside the window table. A foreign X11 handle is not a window here, although
// GetClientRect accepts one.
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
  int width = 0, height = 0;
  if (!win32::X11WindowSize(win32::ForeignWindow(window), &width, &height)) return FALSE;
  *rect = {0, 0, width, height};
  return TRUE;
}

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
  if (win32::IsDialogWindow(window)) return win32::DialogGetWindowRect(window, rect);
  WindowRecord* record = win32::FindWindowRecord(window);
  if (record == nullptr || rect == nullptr) return FALSE;
  *rect = record->clientRect;
  // Adds back the frame that CreateWindowExA took off, so a captioned window reports its outer
  // size again.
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
  // Read before the style bit is set below, as the result tells whether the window was visible
  // earlier.
  BOOL wasVisible = (record->style & WS_VISIBLE) != 0;
  record->style |= WS_VISIBLE;
  record->native->Show();
  record->needsPaint = true;
  return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND window) { return win32::FindWindowRecord(window) != nullptr; }

// The whole window is marked, whatever rectangle is passed. Several calls before the next paint
// merge into the one flag.
BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  WindowRecord* record = win32::FindWindowRecord(window);
  if (record == nullptr) return FALSE;
  record->needsPaint = true;
  return TRUE;
}

// A null argument matches anything, but not both at once. Class names ignore case, titles must
// match exactly, and this process's own windows win over those of others.
HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) {
  if (className == nullptr && windowName == nullptr) return nullptr;
  for (auto& record : State().windows) {
    if ((className == nullptr || strcasecmp(record->className.c_str(), className) == 0) &&
        (windowName == nullptr || record->title == windowName)) {
      return record->handle;
    }
  }
  // Windows of other processes on the same display.
  unsigned long found = win32::FindX11Window(className, windowName);
  return found != 0 ? reinterpret_cast<HWND>(static_cast<uintptr_t>(found)) : nullptr;
}

SDL_Window* Win32GetSdlWindow(HWND window) {
  WindowRecord* record = win32::FindWindowRecord(window);
  return record != nullptr ? record->native->RenderWindow() : nullptr;
}

// ---- Cursor and icons ----

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
  // Only the address matters, as a unique non-null handle. Other names give null, which SetCursor
  // takes as a request to hide the cursor.
  static int arrow;
  return name == IDC_ARROW ? reinterpret_cast<HCURSOR>(&arrow) : nullptr;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
  // The window icon is the desktop's business; any resource id gives a token handle.
  static int icon;
  return name != nullptr ? reinterpret_cast<HICON>(&icon) : nullptr;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  // Starts as the arrow, so the first call returns a usable handle for the caller to restore
  // later.
  static HCURSOR current = LoadCursorA(nullptr, IDC_ARROW);
  HCURSOR previous = current;
  current = cursor;
  State().cursorVisible = cursor != nullptr;
  win32::ApplyCursorVisibility(State().cursorVisible);
  return previous;
}

// Calls nest: after two hides the counter is -2, one show brings it to -1 and the cursor stays
// hidden until a second show reaches 0.
int WINAPI ShowCursor(BOOL show) {
  static int counter = 0;
  counter += show ? 1 : -1;
  State().cursorVisible = counter >= 0;
  win32::ApplyCursorVisibility(State().cursorVisible);
  return counter;
}

void WINAPI InitCommonControls(void) {}
