#include "platform/win32/winmm.h"

#include <ctime>

namespace {

std::function<DWORD()> &TimeHook() {
  static std::function<DWORD()> hook;
  return hook;
}

int activePeriods = 0;

// Milliseconds of the monotonic clock, kept to 32 bits as the multimedia timer is.
DWORD MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  auto milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<DWORD>(milliseconds);
}

} // namespace

DWORD timeGetTime() { return TimeHook() ? TimeHook()() : MonotonicMilliseconds(); }

// Linux's clock already has millisecond resolution; the periods are only counted.
MMRESULT timeBeginPeriod(UINT period) {
  if (period == 0)
    return TIMERR_NOCANDO;
  ++activePeriods;
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
  if (period == 0 || activePeriods == 0)
    return TIMERR_NOCANDO;
  --activePeriods;
  return TIMERR_NOERROR;
}

namespace win32 {

void SetTimeHook(std::function<DWORD()> hook) { TimeHook() = std::move(hook); }

int ActiveTimerPeriods() { return activePeriods; }

} // namespace win32
