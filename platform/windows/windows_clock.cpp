// The replaceable clock on Windows. The program calls timeGetTime and GetLocalTime from the
// system DLLs through their import slots (__imp_*); a program linking this library gets our
// slots instead, which read the installed clock. The system's own functions stay the system
// clock, fetched by name.
#include <windows.h>

#include "platform/win32/win32_clock.h"

namespace win32 {
namespace {

using TickFunction = DWORD(WINAPI*)();
using LocalTimeFunction = void(WINAPI*)(LPSYSTEMTIME);

template <typename Function>
Function SystemFunction(const char* library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(LoadLibraryA(library), name)));
}

class WindowsClock : public Clock {
 public:
  DWORD TickMilliseconds() override {
    static const TickFunction tick = SystemFunction<TickFunction>("winmm.dll", "timeGetTime");
    return tick();
  }
  void LocalTime(SYSTEMTIME* time) override {
    static const LocalTimeFunction local = SystemFunction<LocalTimeFunction>("kernel32.dll", "GetLocalTime");
    local(time);
  }
  void Sleep(DWORD milliseconds) override { ::Sleep(milliseconds); }
};

DWORD WINAPI ClockTickMilliseconds() { return CurrentClock().TickMilliseconds(); }

void WINAPI ClockLocalTime(LPSYSTEMTIME time) {
  if (time != nullptr) CurrentClock().LocalTime(time);
}

}  // namespace

Clock& SystemClock() {
  static WindowsClock clock;
  return clock;
}

}  // namespace win32

// The import slots. Sleep keeps the system's: the runtime's threads sleep through it too.
extern "C" {
win32::TickFunction clockTimeGetTime __asm__("__imp_timeGetTime") = win32::ClockTickMilliseconds;
win32::TickFunction clockGetTickCount __asm__("__imp_GetTickCount") = win32::ClockTickMilliseconds;
win32::LocalTimeFunction clockGetLocalTime __asm__("__imp_GetLocalTime") = win32::ClockLocalTime;
}
