// The Linux system clock (the monotonic clock for ticks, the local time zone for
// GetLocalTime) and the Win32 time functions, which read whichever clock is installed.
#include <time.h>

#include <chrono>
#include <thread>

#include "win32_clock.h"

namespace win32 {
namespace {

// Reads the time from Linux and routes the Win32 time functions to the clock in use. Those
// functions ask CurrentClock on every call, so a clock that is swapped in takes effect at once,
// for waiting as well as for reading.
class LinuxClock : public Clock {
 public:
  DWORD TickMilliseconds() override {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so the tick wraps after about 49.7 days. Changes to the time
    // of day do not move this clock.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  }

  void LocalTime(SYSTEMTIME* time) override {
    timespec now{};
    // One reading supplies both the seconds and the milliseconds, so the two cannot come from
    // different seconds.
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    // tm counts years from 1900 and months from 0: January 2000 is 100 and 0.
    time->wYear = static_cast<WORD>(local.tm_year + 1900);
    time->wMonth = static_cast<WORD>(local.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time->wDay = static_cast<WORD>(local.tm_mday);
    time->wHour = static_cast<WORD>(local.tm_hour);
    time->wMinute = static_cast<WORD>(local.tm_min);
    time->wSecond = static_cast<WORD>(local.tm_sec);
    time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
  }

  void Sleep(DWORD milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

}  // namespace

Clock& SystemClock() {
  // Built on the first call, so it is ready even when another file's static initialiser asks for
  // it.
  static LinuxClock clock;
  return clock;
}

}  // namespace win32

DWORD WINAPI timeGetTime(void) { return win32::CurrentClock().TickMilliseconds(); }

// No timer resolution is changed; only a period of 0 is refused.
MMRESULT WINAPI timeBeginPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

MMRESULT WINAPI timeEndPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

DWORD WINAPI GetTickCount(void) { return win32::CurrentClock().TickMilliseconds(); }

void WINAPI Sleep(DWORD milliseconds) { win32::CurrentClock().Sleep(milliseconds); }

void WINAPI GetLocalTime(LPSYSTEMTIME systemTime) {
  if (systemTime != nullptr) win32::CurrentClock().LocalTime(systemTime);
}
