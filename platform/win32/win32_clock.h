// The one clock behind timeGetTime, GetTickCount, Sleep and GetLocalTime. Tests and the frame
// capture tool install a ManualClock so that time moves only when they say so.
#pragma once

#include <windows.h>

namespace win32 {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; wraps at 2^32 like timeGetTime.
  virtual DWORD TickMilliseconds() = 0;
  virtual void LocalTime(SYSTEMTIME* time) = 0;
  virtual void Sleep(DWORD milliseconds) = 0;
};

// Installs the clock that every time function reads; nullptr restores the system clock.
// The caller keeps ownership and must outlive its installation.
void SetClock(Clock* clock);
Clock& CurrentClock();
// The platform's own clock, installed while no other is.
Clock& SystemClock();

// A clock that stands still until advanced. Sleep advances it by the time asked for, so a
// loop that sleeps between frames sees time pass at exactly that step and never blocks.
class ManualClock : public Clock {
 public:
  // Starts at tick `startTick` and at the given local date and time.
  explicit ManualClock(DWORD startTick = 0, const SYSTEMTIME& startTime = DefaultStartTime());

  DWORD TickMilliseconds() override;
  void LocalTime(SYSTEMTIME* time) override;
  void Sleep(DWORD milliseconds) override;

  void Advance(unsigned long long milliseconds);

  // 2000-01-01 (a Saturday) 12:00:00.000.
  static SYSTEMTIME DefaultStartTime();

 private:
  DWORD startTick_;
  long long startMilliseconds_;  // start time as milliseconds since 1970-01-01
  unsigned long long elapsed_ = 0;
};

}  // namespace win32
