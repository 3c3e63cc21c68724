// The replaceable clock and the manual clock; the system clock and the time functions that
// read the current clock are the platform's (win32_clock_linux.cpp, platform/windows).
#include "win32_clock.h"

namespace win32 {
namespace {

// Keeps the pointer to the clock in use and implements a clock that moves only when told to.
// ManualClock turns its start date into milliseconds since 1970 once, adds the elapsed time on
// each reading, and converts the sum back into a calendar date. Ticks and local time derive from
// the same elapsed count, so they cannot drift apart.
constexpr long long kMillisecondsPerDay = 86400000LL;

// Days since 1970-01-01 for a proleptic Gregorian date (Howard Hinnant's civil algorithm).
long long DaysFromCivil(int year, unsigned month, unsigned day) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the very end.
  year -= month <= 2;
  // Division truncates towards zero, so negative years are shifted first to round down. An era is
  // 400 years, or 146097 days, after which the calendar repeats.
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  // Gives the days before the month, counted from March: 0 for March, (153 + 2) / 5 = 31 for
  // April, 308 / 5 = 61 for May.
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

SYSTEMTIME TimeFromMilliseconds(long long milliseconds) {
  long long days = milliseconds / kMillisecondsPerDay;
  long long rest = milliseconds % kMillisecondsPerDay;
  // Times before 1970 leave a negative remainder. For -1 ms it becomes 86399999 and the day -1,
  // which is 23:59:59.999 on 1969-12-31.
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
  // days % 7 may be as low as -6, and adding 11 keeps the sum positive. Day -1 gives 10 % 7 = 3, a
  // Wednesday.
  time.wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
  time.wHour = static_cast<WORD>(rest / 3600000);
  time.wMinute = static_cast<WORD>(rest / 60000 % 60);
  time.wSecond = static_cast<WORD>(rest / 1000 % 60);
  time.wMilliseconds = static_cast<WORD>(rest % 1000);
  return time;
}

Clock* g_clock = &SystemClock();

}  // namespace

// g_clock is kept non-null here, which lets CurrentClock dereference it without a check.
void SetClock(Clock* clock) { g_clock = clock != nullptr ? clock : &SystemClock(); }

Clock& CurrentClock() { return *g_clock; }

ManualClock::ManualClock(DWORD startTick, const SYSTEMTIME& startTime)
    : startTick_(startTick),
      startMilliseconds_(DaysFromCivil(startTime.wYear, startTime.wMonth, startTime.wDay) * kMillisecondsPerDay +
                         startTime.wHour * 3600000LL + startTime.wMinute * 60000LL + startTime.wSecond * 1000LL +
                         startTime.wMilliseconds) {}

// The sum is 64 bits wide and only the result is cut to 32, so the tick wraps while the local time
// runs on.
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
  // LocalTime works the weekday out anew: 2000-01-01 is day 10957, and (10957 % 7 + 11) % 7 = 6.
  time.wDayOfWeek = 6;
  time.wHour = 12;
  return time;
}

}  // namespace win32
