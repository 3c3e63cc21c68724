// The replaceable clock and the time functions that read it: the system clock uses the
// monotonic clock for ticks and the local time zone for GetLocalTime.
#include "win32_clock.h"

#include <time.h>

#include <chrono>
#include <thread>

namespace win32 {
namespace {

constexpr long long kMillisecondsPerDay = 86400000LL;

// Days since 1970-01-01 for a proleptic Gregorian date (Howard Hinnant's civil algorithm).
long long DaysFromCivil(int year, unsigned month, unsigned day) {
  year -= month <= 2;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

SYSTEMTIME TimeFromMilliseconds(long long milliseconds) {
  long long days = milliseconds / kMillisecondsPerDay;
  long long rest = milliseconds % kMillisecondsPerDay;
  if (rest < 0) {
    rest += kMillisecondsPerDay;
    --days;
  }
  // Inverse of DaysFromCivil.
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(z - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2);

  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(year);
  time.wMonth = static_cast<WORD>(month);
  time.wDay = static_cast<WORD>(day);
  time.wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
  time.wHour = static_cast<WORD>(rest / 3600000);
  time.wMinute = static_cast<WORD>(rest / 60000 % 60);
  time.wSecond = static_cast<WORD>(rest / 1000 % 60);
  time.wMilliseconds = static_cast<WORD>(rest % 1000);
  return time;
}

class SystemClock : public Clock {
 public:
  DWORD TickMilliseconds() override {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  }

  void LocalTime(SYSTEMTIME* time) override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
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

SystemClock g_systemClock;
Clock* g_clock = &g_systemClock;

}  // namespace

void SetClock(Clock* clock) { g_clock = clock != nullptr ? clock : &g_systemClock; }

Clock& CurrentClock() { return *g_clock; }

ManualClock::ManualClock(DWORD startTick, const SYSTEMTIME& startTime)
    : startTick_(startTick),
      startMilliseconds_(DaysFromCivil(startTime.wYear, startTime.wMonth, startTime.wDay) * kMillisecondsPerDay +
                         startTime.wHour * 3600000LL + startTime.wMinute * 60000LL + startTime.wSecond * 1000LL +
                         startTime.wMilliseconds) {}

DWORD ManualClock::TickMilliseconds() { return static_cast<DWORD>(startTick_ + elapsed_); }

void ManualClock::LocalTime(SYSTEMTIME* time) {
  *time = TimeFromMilliseconds(startMilliseconds_ + static_cast<long long>(elapsed_));
}

void ManualClock::Sleep(DWORD milliseconds) { Advance(milliseconds); }

void ManualClock::Advance(unsigned long long milliseconds) { elapsed_ += milliseconds; }

SYSTEMTIME ManualClock::DefaultStartTime() {
  SYSTEMTIME time{};
  time.wYear = 2000;
  time.wMonth = 1;
  time.wDay = 1;
  time.wDayOfWeek = 6;
  time.wHour = 12;
  return time;
}

}  // namespace win32

DWORD WINAPI timeGetTime(void) { return win32::CurrentClock().TickMilliseconds(); }

MMRESULT WINAPI timeBeginPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

MMRESULT WINAPI timeEndPeriod(UINT period) { return period == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

DWORD WINAPI GetTickCount(void) { return win32::CurrentClock().TickMilliseconds(); }

void WINAPI Sleep(DWORD milliseconds) { win32::CurrentClock().Sleep(milliseconds); }

void WINAPI GetLocalTime(LPSYSTEMTIME systemTime) {
  if (systemTime != nullptr) win32::CurrentClock().LocalTime(systemTime);
}
