// The multimedia timer: a 32-bit millisecond clock that wraps modulo 2^32, and its period.
#pragma once

#include "platform/win32/windows_types.h"

#include <functional>

using MMRESULT = UINT;
constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;

DWORD timeGetTime();
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

namespace win32 {

// Replaces the clock read by timeGetTime; an empty hook restores the real clock.
void SetTimeHook(std::function<DWORD()> hook);

// A clock a test sets and advances, for SetTimeHook; Advance wraps modulo 2^32.
class ManualClock {
public:
  explicit ManualClock(DWORD start = 0) : now_(start) {}
  DWORD Now() const { return now_; }
  void Set(DWORD now) { now_ = now; }
  void Advance(DWORD milliseconds) { now_ += milliseconds; }

private:
  DWORD now_;
};

// Periods asked for with timeBeginPeriod and not yet given back with timeEndPeriod.
int ActiveTimerPeriods();

} // namespace win32
