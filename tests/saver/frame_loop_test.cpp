/*
 * Checks the saver's frame pass under a clock the test sets by hand. A frame is drawn once 25 ms
 * have passed since the last one, and the pass sleeps until 3 ms before the next frame is due. The
 * pacing holds when the 32-bit millisecond clock wraps. A lost device ends the program without
 * drawing, and destroying the form still frees what it holds. The music set-up waits half a second
 * after creation. Each test creates the saver through the fixture, calls Pass or NextFrame, and
 * reads the form's fields and the Direct3D call trace.
 */
#include "saver/saver_form.h"

#include "platform/d3d9/adapter_settings.h"
#include "platform/d3d9/call_trace.h"
#include "tests/saver/saver_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace saver_test {
namespace {

using FrameLoop = SaverFixture;

// Counts the trace lines that begin with name. rfind from position 0 only matches at the start, so
// a name that appears later in a line is not counted.
int CountCalls(const std::vector<std::string> &trace, const std::string &name) {
  return static_cast<int>(std::count_if(trace.begin(), trace.end(), [&](const std::string &line) {
    return line.rfind(name, 0) == 0;
  }));
}

TEST_F(FrameLoop, DrawsAtMostEveryTwentyFiveMillisecondsAndAlwaysAsksAgain) {
  CreateSaver();
  d3d9::StartTrace();
  EXPECT_FALSE(Pass()); // the first pass draws at once
  const DWORD firstFrame = Form->LastFrameTime;
  // The frame costs nothing on the fixed clock, so the pass sleeps 25 - 3 = 22 ms.
  EXPECT_EQ(Sleeps, std::vector<DWORD>{22});
  // 24 ms after the first frame the pass must not draw. At 25 ms it draws and stamps the new time.
  Clock.Set(firstFrame + 24);
  EXPECT_FALSE(Pass());
  EXPECT_EQ(Form->LastFrameTime, firstFrame);
  Clock.Set(firstFrame + 25);
  EXPECT_FALSE(Pass());
  EXPECT_EQ(Form->LastFrameTime, firstFrame + 25);
  // Two Present calls, from the first pass and the one at 25 ms. The pass at 24 ms drew nothing.
  EXPECT_EQ(CountCalls(d3d9::TakeTrace(), "Present("), 2);
}

TEST_F(FrameLoop, SleepsUntilThreeMillisecondsBeforeTheNextFrame) {
  CreateSaver();
  DWORD frameCost = 0;
  // Each message pump advances the clock by frameCost, which stands in for the time a frame takes.
  Application->SetMessagePumpHook([&] { Clock.Advance(frameCost); });
  struct Case {
    DWORD cost;
    std::vector<DWORD> sleeps;
  };
  // The sleep is 25 - 3 - cost: cost 0 gives 22, 10 gives 12 and 21 gives 1. At 22 nothing is left
  // to sleep, and at 40 the frame is already late.
  for (const Case &c : {Case{0, {22}}, Case{10, {12}}, Case{21, {1}}, Case{22, {}}, Case{40, {}}}) {
    SCOPED_TRACE(c.cost);
    frameCost = c.cost;
    Sleeps.clear();
    NextFrame();
    EXPECT_EQ(Sleeps, c.sleeps);
  }
  // A late frame is followed at once by the next, counted from its own start.
  const DWORD lateStart = Form->LastFrameTime;
  frameCost = 0;
  Pass();
  // The last case's frame took 40 ms, so the next frame comes at once and its time is 40 ms after
  // the late frame's start, not 25.
  EXPECT_EQ(Form->LastFrameTime, lateStart + 40);
  // The hook captures locals by reference, so it is removed before they go out of scope.
  Application->SetMessagePumpHook(nullptr);
}

TEST_F(FrameLoop, KeepsItsPaceAcrossTheClockWrap) {
  // 16 ms before the clock wraps.
  Clock.Set(0xFFFFFFF0u);
  CreateSaver();
  Pass();
  ASSERT_EQ(Form->LastFrameTime, 0xFFFFFFF0u);
  // 0xFFFFFFF0 plus the 22 ms sleep wraps to 6.
  EXPECT_EQ(Clock.Now(), 0x00000006u) << "the sleep spans the wrap";
  Clock.Set(0xFFFFFFF5u);
  Pass();
  EXPECT_EQ(Form->LastFrameTime, 0xFFFFFFF0u) << "no early frame before the wrap";
  // In unsigned arithmetic 0x8 - 0xFFFFFFF0 is 24, one short of a frame. 0x9 gives 25, so the
  // frame is drawn.
  Clock.Set(0x00000008u);
  Pass();
  EXPECT_EQ(Form->LastFrameTime, 0xFFFFFFF0u);
  Clock.Set(0x00000009u);
  Pass();
  EXPECT_EQ(Form->LastFrameTime, 0x00000009u);
}

TEST_F(FrameLoop, ALostDeviceEndsTheProgramWithoutDrawing) {
  CreateSaver();
  // The pass's cooperative-level check reports the device as lost.
  d3d9::Settings().cooperativeLevel = D3DERR_DEVICELOST;
  d3d9::StartTrace();
  Pass();
  const std::vector<std::string> trace = d3d9::TakeTrace();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(CountCalls(trace, "BeginScene"), 0);
  EXPECT_EQ(CountCalls(trace, "Present("), 0);
  // No close handler ran, but destroying the form still frees the scene and every texture.
  EXPECT_EQ(Form->ZQ->Resources.size(), 1u + 49u);
  Form->FormDestroy(Form);
  EXPECT_TRUE(Form->ZQ->Resources.empty());
  EXPECT_EQ(win32::ActiveTimerPeriods(), 0);
}

TEST_F(FrameLoop, SetsUpTheMusicOnceHalfASecondAfterStartUp) {
  WriteUserFile("Settei.ini", "[BGM]\r\nMusic=1\r\n");
  CreateSaver();
  ASSERT_TRUE(Form->MusicOn);
  const DWORD createEnd = Form->CreateEndTime;
  Pass();
  EXPECT_FALSE(Form->MusicStarted);
  Clock.Set(createEnd + 499);
  // Moving the last frame 25 ms back makes this pass due to draw at the set clock time.
  Form->LastFrameTime = createEnd + 499 - 25;
  Pass();
  EXPECT_FALSE(Form->MusicStarted);
  Clock.Set(createEnd + 500);
  Form->LastFrameTime = createEnd + 500 - 25;
  Pass();
  EXPECT_TRUE(Form->MusicStarted);
  // No music file is named: the title goes and input is no longer held back.
  EXPECT_FALSE(Form->MusicOn);
}

} // namespace
} // namespace saver_test
