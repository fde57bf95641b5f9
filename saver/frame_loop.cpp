#include "saver/saver_form.h"

#include "platform/win32/kernel32.h"
#include "platform/win32/winmm.h"

namespace {

// At most 40 frames a second, counted from the start of the previous frame.
constexpr DWORD FramePeriodMs = 25;
// The sleep after a frame ends this early; the idle passes then wait for the exact moment.
constexpr std::int32_t SleepMarginMs = 3;
constexpr std::int32_t MusicSetUpDelayMs = 500;

} // namespace

void TSayloomLumivaneSaverForm::ApplicationEvents1Idle(TObject *, bool &Done) {
  if (timeGetTime() - LastFrameTime < FramePeriodMs) {
    Done = false;
    return;
  }
  LastFrameTime = timeGetTime();
  bool setUpPass = false;
  if (TimeHasPassed(CreateEndTime, MusicSetUpDelayMs, timeGetTime()) && !MusicStarted) {
    SetUpMusic();
    MusicStarted = true;
    setUpPass = true;
  }
  // A password typed while the set-up was pending is checked in the set-up pass even when the
  // set-up has found no music.
  if (setUpPass || (MusicStarted && MusicOn))
    CheckTypedPassWord();
  if (MusicStarted && MusicOn)
    MonitorMusic();
  RenderFrame();
  const auto rest = static_cast<std::int32_t>(LastFrameTime + FramePeriodMs - timeGetTime());
  if (rest > SleepMarginMs)
    Sleep(static_cast<DWORD>(rest - SleepMarginMs));
  Done = false;
}

void TSayloomLumivaneSaverForm::RenderFrame() {
  // The device has no reset path: a lost device ends the saver without drawing.
  if (ZQ->Device->TestCooperativeLevel() != D3D_OK) {
    Application->Terminate();
    return;
  }
  ZQ->Device->BeginScene();
  DrawScene();
  Scene->Render(nullptr);
  ZQ->Device->EndScene();
  ZQ->Device->Present(nullptr, nullptr, 0, nullptr);
}
