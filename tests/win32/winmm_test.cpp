/*
 * Tests timeGetTime with a hooked manual clock and with the real one, and checks that
 * timeBeginPeriod and timeEndPeriod calls are counted in pairs.
 */
#include "platform/win32/winmm.h"

#include <gtest/gtest.h>

TEST(TimeGetTime, ReadsTheHookedClockAndWrapsModulo2To32) {
  // Starts 16 below 2^32, so advancing by 0x20 wraps the time to 0x10 while unsigned subtraction
  // still gives 0x20.
  win32::ManualClock clock(0xFFFFFFF0u);
  win32::SetTimeHook([&] { return clock.Now(); });
  DWORD start = timeGetTime();
  clock.Advance(0x20);
  EXPECT_EQ(timeGetTime(), 0x10u);
  EXPECT_EQ(timeGetTime() - start, 0x20u);
  clock.Set(5);
  EXPECT_EQ(timeGetTime(), 5u);
  win32::SetTimeHook(nullptr);
}

TEST(TimeGetTime, RealClockMovesForward) {
  DWORD first = timeGetTime();
  DWORD later = first;
  for (int i = 0; i < 1000000 && later == first; ++i)
    later = timeGetTime();
  EXPECT_GE(static_cast<DWORD>(later - first), 1u);
  EXPECT_LT(static_cast<DWORD>(later - first), 1000u);
}

TEST(TimerPeriod, EachEndGivesBackOneBegin) {
  int before = win32::ActiveTimerPeriods();
  EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
  EXPECT_EQ(win32::ActiveTimerPeriods(), before + 1);
  EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
  EXPECT_EQ(win32::ActiveTimerPeriods(), before);
  // An end with no matching begin fails, and so does a period of zero.
  EXPECT_EQ(timeEndPeriod(1), TIMERR_NOCANDO);
  EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
}
