// The message queue of the Win32 stand-in: posted messages, window timers, WM_PAINT for windows
// that need painting, and the window messages a Win32 program sees made from the events the
// window backends report. One queue for the one thread of the program.
#include <windows.h>

#include <chrono>
#include <deque>
#include <vector>

#include "win32_dialog.h"
#include "win32_window_events.h"
#include "win32_window_internal.h"
#include "win32_quit_signal.h"

namespace win32 {
namespace {

// ---- State ----

struct Timer {
  HWND window;
  UINT_PTR id;
  UINT interval;
  // Time on the NowMs clock from which the timer may fire; it stays 64 bits wide, unlike the
  // message time, which wraps after about 49.7 days.
  uint64_t due;
};

// The quit request is a flag beside the deque, so it waits behind matching posted messages and
// survives ForgetWindowMessages.
struct MessageState {
  std::deque<MSG> posted;
  std::vector<Timer> timers;
  bool quitPosted = false;
  int quitCode = 0;
  bool active = false;  // whether one of our windows has the keyboard focus
};

MessageState& Queue() {
  static MessageState state;
  return state;
}

// The steady clock keeps timers from jumping or stalling when the wall clock is set.
uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Appends without checking the handle; PostMessageA does that for the program. The pointer
// position is left at 0,0.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg = {window, message, wParam, lParam, static_cast<DWORD>(NowMs()), {0, 0}};
  Queue().posted.push_back(msg);
}

struct TopLevelPost {
  UINT message;
  WPARAM wParam;
};

// Windows sends activation changes to every top-level window of the program.
void PostToTopLevel(UINT message, WPARAM wParam) {
  TopLevelPost post = {message, wParam};
  VisitWindows(
      [](WindowRecord& record, void* context) {
        auto* p = static_cast<TopLevelPost*>(context);
        if (!(record.style & WS_CHILD)) Post(record.handle, p->message, p->wParam, 0);
      },
      &post);
}

// Backend events are pumped before the quit signal is looked at, so its WM_CLOSE messages queue
// behind the messages made from those events.
void PumpEvents() {
  PumpSdlEvents();
  PumpX11Events();
  if (QuitSignalDue()) DeliverQuitRequest();
}

// A null window matches every message, but a given window never matches one posted with a null
// handle. The range is inclusive, and 0,0 means no filter.
bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
  if (window != nullptr && msg.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return msg.message >= filterMin && msg.message <= filterMax;
}

// Takes the next message in Windows' order: posted messages, then WM_PAINT, then WM_TIMER.
bool TakeMessage(MSG* out, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  MessageState& queue = Queue();
  // Takes the oldest message that matches, not the front one, so a filtered call can overtake
  // earlier messages, which keep their order.
  for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
    if (Matches(*it, window, filterMin, filterMax)) {
      *out = *it;
      if (remove) queue.posted.erase(it);
      return true;
    }
  }
  // Neither the window nor the range is applied to WM_QUIT. Without removal the flag stays set and
  // the next call reports it again.
  if (queue.quitPosted) {
    *out = {nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, static_cast<DWORD>(NowMs()), {}};
    if (remove) queue.quitPosted = false;
    return true;
  }
  struct PaintSearch {
    HWND window;
    HWND found;
  } paint = {window, nullptr};
  VisitWindows(
      [](WindowRecord& record, void* context) {
        auto* search = static_cast<PaintSearch*>(context);
        // The first window in visiting order wins; the others keep their flag and get their turn
        // once this one is validated.
        if (search->found == nullptr && record.needsPaint &&
            (search->window == nullptr || search->window == record.handle)) {
          search->found = record.handle;
        }
      },
      &paint);
  if (paint.found != nullptr) {
    MSG msg = {paint.found, WM_PAINT, 0, 0, static_cast<DWORD>(NowMs()), {}};
    if (Matches(msg, window, filterMin, filterMax)) {
      *out = msg;  // WM_PAINT stays until the window is validated (BeginPaint or DefWindowProc)
      return true;
    }
  }
  uint64_t now = NowMs();
  // Among due timers the one set first wins, not the one longest overdue. With interval 10, due
  // 100 and now 135, one message results and due becomes 145; a peek without removal leaves due at
  // 100.
  for (Timer& timer : queue.timers) {
    if (timer.due > now) continue;
    MSG msg = {timer.window, WM_TIMER, timer.id, 0, static_cast<DWORD>(now), {}};
    if (!Matches(msg, window, filterMin, filterMax)) continue;
    *out = msg;
    // Like Windows, a late timer fires once, however many periods it missed.
    if (remove) timer.due = now + timer.interval;
    return true;
  }
  return false;
}

}  // namespace

// ---- Events of the window backends ----

void DeliverKey(WindowRecord& record, bool down, WPARAM virtualKey, unsigned scancode, bool repeat) {
  // The low word is a repeat count of 1 and bits 16 to 23 hold the scancode: 0x1E gives
  // 0x001E0001. Higher scancode bits are dropped.
  LPARAM lParam = 1 | (static_cast<LPARAM>(scancode & 0xFF) << 16);
  if (!down) {
    // Bit 30 says the key was down before and bit 31 that it is being released, so releasing 0x1E
    // gives 0xC01E0001. A held key's repeat sets bit 30 alone.
    lParam |= 3L << 30;
  } else if (repeat) {
    lParam |= 1L << 30;
  }
  Post(record.handle, down ? WM_KEYDOWN : WM_KEYUP, virtualKey, lParam);
}

void DeliverButton(WindowRecord& record, MouseButton button, bool down, int x, int y) {
  UINT message = 0;
  switch (button) {
    case MouseButton::Left: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case MouseButton::Right: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case MouseButton::Middle: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
  }
  // MAKELONG keeps 16 bits of each coordinate, x in the low word, so -1 travels as 0xFFFF and must
  // be read back as signed. wParam carries no button or modifier state.
  Post(record.handle, message, 0, MAKELONG(x, y));
}

void DeliverMotion(WindowRecord& record, WPARAM buttons, int x, int y) {
  // As on Windows, the window under the pointer chooses the cursor first.
  Post(record.handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(record.handle), MAKELONG(1, WM_MOUSEMOVE));
  Post(record.handle, WM_MOUSEMOVE, buttons, MAKELONG(x, y));
}

void DeliverResize(WindowRecord& record, int width, int height) {
  RECT& client = record.clientRect;
  // A report of the size already recorded ends here, so it causes neither WM_SIZE nor a repaint.
  if (client.right - client.left == width && client.bottom - client.top == height) return;
  client.right = client.left + width;
  client.bottom = client.top + height;
  Post(record.handle, WM_SIZE, SIZE_RESTORED, MAKELONG(width, height));
  record.needsPaint = true;
}

// Sets a flag instead of posting, so a burst of exposures collapses into one WM_PAINT, which
// TakeMessage makes when nothing posted matches.
void DeliverExpose(WindowRecord& record) { record.needsPaint = true; }

void DeliverClose(WindowRecord& record) { Post(record.handle, WM_CLOSE, 0, 0); }

// The record must still exist when this message is dispatched: DispatchMessageA drops messages for
// unknown windows, and ForgetWindowMessages would remove it from the queue.
void DeliverDestroyed(WindowRecord& record) { Post(record.handle, WM_DESTROY, 0, 0); }

void DeliverFocus(bool programFocused) {
  // Only a change is passed on. The state starts as inactive, so a first report of lost focus
  // posts nothing.
  if (programFocused == Queue().active) return;
  Queue().active = programFocused;
  PostToTopLevel(WM_ACTIVATEAPP, programFocused ? TRUE : FALSE);
}

// Every window of the program that closes on its own hears it: the top-level ones and those
// inside a foreign window (the preview in its host).
void DeliverQuitRequest() {
  VisitWindows(
      [](WindowRecord& record, void*) {
        // A child whose parent has no record sits in a foreign window, so no window of ours would
        // close it; children of our own windows are skipped.
        if (!(record.style & WS_CHILD) || FindWindowRecord(record.parent) == nullptr) {
          Post(record.handle, WM_CLOSE, 0, 0);
        }
      },
      nullptr);
}

// Without this, timers of a window that is gone would go on producing WM_TIMER for its handle.
void ForgetWindowMessages(HWND window) {
  MessageState& queue = Queue();
  std::erase_if(queue.posted, [window](const MSG& m) { return m.hwnd == window; });
  std::erase_if(queue.timers, [window](const Timer& t) { return t.window == window; });
}

}  // namespace win32

using win32::Queue;

BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
  if (message == nullptr) return FALSE;
  win32::PumpEvents();
  return win32::TakeMessage(message, window, filterMin, filterMax, (remove & PM_REMOVE) != 0);
}

// Returns -1 for bad arguments, which a plain while (GetMessage(...)) loop takes for true; only
// WM_QUIT gives FALSE.
BOOL WINAPI GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax) {
  if (message == nullptr) return -1;
  if (window != nullptr && win32::FindWindowRecord(window) == nullptr) return -1;
  while (!PeekMessageA(message, window, filterMin, filterMax, PM_REMOVE)) {
    // Nothing to do until an event, a post or a timer: wait a little and look again.
    win32::WaitForEvents(5);
  }
  return message->message == WM_QUIT ? FALSE : TRUE;
}

// Only reports whether the message is a key press; no WM_CHAR is posted, so text input has to be
// read from WM_KEYDOWN.
BOOL WINAPI TranslateMessage(const MSG* message) { return message != nullptr && message->message == WM_KEYDOWN; }

LRESULT WINAPI DispatchMessageA(const MSG* message) {
  if (message == nullptr) return 0;
  // The record is looked up at dispatch because the window may have gone since the message was
  // taken.
  win32::WindowRecord* record = win32::FindWindowRecord(message->hwnd);
  if (record == nullptr) return 0;
  if (message->message == WM_TIMER && message->lParam != 0) {
    reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam, message->time);
    return 0;
  }
  return record->procedure(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A null window is accepted; such a message is found only by calls that pass a null window
  // themselves.
  if (window != nullptr && win32::FindWindowRecord(window) == nullptr) return FALSE;
  win32::Post(window, message, wParam, lParam);
  return TRUE;
}

// Calls the procedure at once, ahead of anything already queued, and returns its result. Dialogs
// are asked for first because they answer through their own function.
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (win32::IsDialogWindow(window)) return win32::DialogSendMessage(window, message, wParam, lParam);
  win32::WindowRecord* record = win32::FindWindowRecord(window);
  return record != nullptr ? record->procedure(window, message, wParam, lParam) : 0;
}

// Repeated calls before the quit is taken still give one WM_QUIT, with the last exit code.
void WINAPI PostQuitMessage(int exitCode) {
  Queue().quitPosted = true;
  Queue().quitCode = exitCode;
}

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC function) {
  if (window == nullptr || win32::FindWindowRecord(window) == nullptr) return 0;
  // Windows clamps intervals below USER_TIMER_MINIMUM (10 ms).
  UINT interval = elapse < 10 ? 10 : elapse;
  for (win32::Timer& timer : Queue().timers) {
    // Setting an existing window and id pair restarts that timer from now with the new interval
    // instead of adding a second one.
    if (timer.window == window && timer.id == id) {
      timer.interval = interval;
      timer.due = win32::NowMs() + interval;
      return id;
    }
  }
  Queue().timers.push_back({window, id, interval, win32::NowMs() + interval});
  return id;
}

// WM_TIMER is made only when asked for, so no message from a killed timer is left waiting in the
// queue.
BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
  auto& timers = Queue().timers;
  size_t before = timers.size();
  std::erase_if(timers, [&](const win32::Timer& t) { return t.window == window && t.id == id; });
  return timers.size() != before;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  win32::WindowRecord* record = win32::FindWindowRecord(window);
  if (record == nullptr) return 0;
  switch (message) {
    case WM_CLOSE: DestroyWindow(window); return 0;
    // Clearing the flag is what ends the WM_PAINT. A procedure that neither validates the window
    // nor passes the message here gets it again and again, and timers wait behind it.
    case WM_PAINT: record->needsPaint = false; return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETCURSOR:
      SetCursor(record->classCursor);
      return 1;
    case WM_SYSCOMMAND:
      // The low four bits of the command are reserved for the system, so 0xF063 still counts as
      // SC_CLOSE (0xF060). The close is posted, so the current handler returns before it runs.
      if ((wParam & 0xFFF0) == SC_CLOSE) PostMessageA(window, WM_CLOSE, 0, 0);
      return 0;
    default: return 0;
  }
}
