// The replaceable clock behind timeGetTime, Sleep and GetLocalTime.
#include <gtest/gtest.h>

#include <windows.h>

#include "win32_clock.h"

namespace {

class ClockTest : public ::testing::Test {
 protected:
  // The tests install clocks that live on their own stack, so the global pointer is reset before
  // another test can reach a destroyed one.
  void TearDown() override { win32::SetClock(nullptr); }
};

TEST_F(ClockTest, ManualClockMovesOnlyBySleepAndAdvance) {
  win32::ManualClock clock(1000);
  win32::SetClock(&clock);
  EXPECT_EQ(timeGetTime(), 1000u);
  EXPECT_EQ(timeGetTime(), 1000u);
  Sleep(2);
  EXPECT_EQ(timeGetTime(), 1002u);
  clock.Advance(40);
  EXPECT_EQ(GetTickCount(), 1042u);
}

TEST_F(ClockTest, TickWrapsLikeTheSystemCounter) {
  win32::ManualClock clock(0xFFFFFFF0u);
  win32::SetClock(&clock);
  // 0xFFFFFFF0 + 0x20 is 0x100000010, of which the 32-bit counter keeps 0x10.
  Sleep(0x20);
  EXPECT_EQ(timeGetTime(), 0x10u);
}

TEST_F(ClockTest, LocalTimeFollowsTheElapsedTimeAcrossDateBoundaries) {
  // Each advance is in milliseconds from the start of a new clock, noon on Saturday 1 January
  // 2000, with Sunday as day 0. 59 days pass the 31 of January and 28 more to reach 29 February;
  // 366 days span the whole leap year.
  struct Case {
    unsigned long long advance;
    WORD year, month, day, dayOfWeek, hour, minute, second, millisecond;
  } cases[] = {
      {0, 2000, 1, 1, 6, 12, 0, 0, 0},
      {1500, 2000, 1, 1, 6, 12, 0, 1, 500},
      {12ull * 3600000u, 2000, 1, 2, 0, 0, 0, 0, 0},             // midnight, a Sunday
      {59ull * 86400000u, 2000, 2, 29, 2, 12, 0, 0, 0},         // leap day, a Tuesday
      {366ull * 86400000u, 2001, 1, 1, 1, 12, 0, 0, 0},         // next year, a Monday
  };
  for (const Case& c : cases) {
    // A new clock for each case keeps the advances from adding up.
    win32::ManualClock clock;
    win32::SetClock(&clock);
    clock.Advance(c.advance);
    SYSTEMTIME t{};
    GetLocalTime(&t);
    EXPECT_EQ(t.wYear, c.year) << c.advance;
    EXPECT_EQ(t.wMonth, c.month) << c.advance;
    EXPECT_EQ(t.wDay, c.day) << c.advance;
    EXPECT_EQ(t.wDayOfWeek, c.dayOfWeek) << c.advance;
    EXPECT_EQ(t.wHour, c.hour) << c.advance;
    EXPECT_EQ(t.wMinute, c.minute) << c.advance;
    EXPECT_EQ(t.wSecond, c.second) << c.advance;
    EXPECT_EQ(t.wMilliseconds, c.millisecond) << c.advance;
  }
}

TEST_F(ClockTest, SystemClockIsBackAfterReset) {
  win32::ManualClock clock(5);
  win32::SetClock(&clock);
  win32::SetClock(nullptr);
  const DWORD before = timeGetTime();
  Sleep(20);
  // The unsigned difference stays right even if the counter wraps during the sleep.
  EXPECT_GE(timeGetTime() - before, 20u);
  SYSTEMTIME t{};
  GetLocalTime(&t);
  // The real date keeps moving, so just a lower bound can be checked.
  EXPECT_GE(t.wYear, 2024);
}

}  // namespace
