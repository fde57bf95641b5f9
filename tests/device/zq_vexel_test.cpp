/*
 * Tests TZQVexel's device lifecycle against the d3d9 layer's settings and call trace. The cases
 * cover creation on Loaded, the full-screen switch, the choice of device type and vertex
 * processing, depth format, failures and destruction. Each test sets d3d9::Settings before loading
 * and brackets the action with StartTrace and TakeTrace. It then checks the order of traced calls
 * or the exact log lines written. TracedResource writes its release, rebuild and free notes into
 * the same trace, so resource callbacks can be ordered against device calls.
 */
#include "device/zq_vexel.h"
#include "platform/d3d9/adapter_settings.h"
#include "platform/d3d9/call_trace.h"
#include "platform/vcl/platform_notices.h"
#include "tests/device/vexel_fixture.h"
#include "tests/support/end_check.h"

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::HasSubstr;

// A registered object that notes its callbacks in the device's call trace and unregisters
// itself when freed, as every registered object of the system does.
class TracedResource : public TObject {
public:
  // The release and rebuild callbacks only note themselves in the trace. They capture this, so the
  // object must not move while registered. The returned id is what the destructor hands back to
  // UnregisterResource.
  TracedResource(TZQVexel *vexel, const std::string &name, bool unregisters = true)
      : vexel(vexel), name(name), unregisters(unregisters) {
    id = vexel->RegisterResource(
        this, name, [this] { d3d9::TraceNote("release " + this->name); },
        [this] { d3d9::TraceNote("rebuild " + this->name); }, nullptr, nullptr);
  }
  // The free note comes before any unregistering. With unregisters false, the registration
  // outlives the object's own cleanup, and the destroy test relies on that.
  ~TracedResource() override {
    d3d9::TraceNote("free " + name);
    if (unregisters)
      vexel->UnregisterResource(id);
  }

  TZQVexel *vexel;
  std::string name;
  bool unregisters;
  std::int32_t id = 0;
};

namespace device_test {
namespace {

using ZQVexelTest = VexelTest;

// Loaded with no mode switch gives a windowed device of the form's client size with one back
// buffer. GetBackBuffer returns null for any index outside 0..BackBufferCount-1, negatives
// included.
TEST_F(ZQVexelTest, LoadedMakesWindowedDeviceOfClientSizeAndShowsForm) {
  Load();
  ASSERT_NE(vexel->Device, nullptr);
  EXPECT_TRUE(vexel->Windowed);
  EXPECT_EQ(vexel->Width, 320u);
  EXPECT_EQ(vexel->Height, 240u);
  EXPECT_EQ(vexel->BackBufferFormat, d3d9::Settings().desktopMode.Format);
  EXPECT_EQ(vexel->BackBufferCount, 1);
  ASSERT_EQ(vexel->BackBuffers.size(), 1u);
  EXPECT_NE(vexel->GetBackBuffer(0), nullptr);
  EXPECT_EQ(vexel->GetBackBuffer(1), nullptr);
  EXPECT_EQ(vexel->GetBackBuffer(-1), nullptr);
  EXPECT_EQ(vexel->DepthStencilSurface, nullptr);
  EXPECT_EQ(vexel->PresentParameters.PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(form->ClientWidth(), 320);
  EXPECT_EQ(form->ClientHeight(), 240);
  EXPECT_EQ(form->Left(), 40);
  EXPECT_EQ(form->Top(), 30);
}

// The present parameters must match what ToSaverFullScreen passes, and the trace must hold exactly
// one CreateDevice, a HAL device with the expected flags.
TEST_F(ZQVexelTest, SaverFullScreenSwitchGivesItsPresentParameters) {
  Load();
  d3d9::StartTrace();
  ToSaverFullScreen();
  std::vector<std::string> trace = d3d9::TakeTrace();
  const D3DPRESENT_PARAMETERS &p = vexel->PresentParameters;
  EXPECT_EQ(p.Windowed, 0);
  EXPECT_EQ(p.EnableAutoDepthStencil, 0);
  EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_UNKNOWN);
  EXPECT_EQ(p.FullScreen_RefreshRateInHz, 0u);
  EXPECT_EQ(p.PresentationInterval, 0x80000000u);
  EXPECT_EQ(p.SwapEffect, 1u);
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_A8R8G8B8);
  EXPECT_EQ(p.BackBufferCount, 1u);
  EXPECT_FALSE(vexel->Windowed);
  EXPECT_EQ(vexel->Width, 800u);
  std::vector<std::string> created = Calls(trace, "CreateDevice(");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_THAT(created[0], HasSubstr("D3DDEVTYPE_HAL"));
  EXPECT_THAT(created[0], HasSubstr(", 0x40)"));
}

// Each case builds its own form and calls Loaded directly with logging off. Caps are always
// queried for HAL. REF is used when requested or when that query fails. Only the first case, HAL
// with hardware transform and lighting and no software request, gets the other flags value.
TEST_F(ZQVexelTest, ChoosesDeviceTypeAndVertexProcessing) {
  struct Case {
    bool useRef, useSoftwareVertexProcessing, hardwareTnL;
    HRESULT capsResult;
    const char *type, *flags;
  } cases[] = {
      {false, false, true, D3D_OK, "D3DDEVTYPE_HAL", ", 0x40)"},
      {true, false, true, D3D_OK, "D3DDEVTYPE_REF", ", 0x20)"},
      {false, true, true, D3D_OK, "D3DDEVTYPE_HAL", ", 0x20)"},
      {false, false, false, D3D_OK, "D3DDEVTYPE_HAL", ", 0x20)"},
      {false, false, true, D3DERR_NOTAVAILABLE, "D3DDEVTYPE_REF", ", 0x20)"},
  };
  for (const Case &c : cases) {
    // Settings are reset per case so one case's caps result or transform flag cannot carry into
    // the next.
    d3d9::ResetAdapterSettings();
    d3d9::Settings().hardwareTransformAndLight = c.hardwareTnL;
    d3d9::Settings().deviceCapsResult = c.capsResult;
    form = new TForm(nullptr);
    vexel = new TZQVexel(form);
    vexel->UseREFDevice = c.useRef;
    vexel->UseSoftwareVertexProcessing = c.useSoftwareVertexProcessing;
    vexel->DebugOption = {};
    d3d9::StartTrace();
    vexel->Loaded();
    std::vector<std::string> trace = d3d9::TakeTrace();
    SCOPED_TRACE(testing::Message() << c.useRef << c.useSoftwareVertexProcessing << c.hardwareTnL);
    EXPECT_THAT(Calls(trace, "GetDeviceCaps("), ElementsAre(HasSubstr("D3DDEVTYPE_HAL")));
    std::vector<std::string> created = Calls(trace, "CreateDevice(");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_THAT(created[0], HasSubstr(c.type));
    EXPECT_THAT(created[0], HasSubstr(c.flags));
    // Freed inside the loop, so each case's form and device are gone before the next case builds
    // its own.
    FreeForm();
  }
}

// D24S8 is not among the supported formats, so the search falls through to D16, the first entry
// that matches.
TEST_F(ZQVexelTest, TakesFirstMatchingDepthFormat) {
  d3d9::Settings().depthFormats = {D3DFMT_D16};
  Load();
  vexel->ToWindowMode(320, 240, {D3DFMT_D24S8, D3DFMT_D16}, D3DPRESENT_INTERVAL_DEFAULT,
                      D3DSWAPEFFECT_DISCARD, D3DMULTISAMPLE_NONE, 0);
  EXPECT_EQ(vexel->PresentParameters.AutoDepthStencilFormat, D3DFMT_D16);
  EXPECT_NE(vexel->DepthStencilSurface, nullptr);
  std::vector<std::string> log = LogMessages();
  EXPECT_THAT(log, testing::Contains(HasSubstr("デプスステンシルサーフェスのフォーマット...D16")));
  // The first, windowed device of Loaded asked for no depth buffer.
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string &line) {
                            return line.find(
                                       "希望のデプスステンシルサーフェスのフォーマットが見つか"
                                       "りませんでした") != std::string::npos;
                          }),
            1);
  EXPECT_THAT(log,
              testing::Contains(HasSubstr("デプスステンシルサーフェスのフォーマット...UNKNOWN")));
}

// Every registered resource must be released before the old device's Release and rebuilt only
// after the new CreateDevice. In both phases resources run in registration order.
TEST_F(ZQVexelTest, ModeSwitchReleasesResourcesBeforeOldDeviceAndRebuildsAfterNewOne) {
  Load();
  TracedResource first(vexel, "first"), second(vexel, "second");
  d3d9::StartTrace();
  ToSaverFullScreen();
  std::vector<std::string> trace = d3d9::TakeTrace();
  std::vector<std::string> order;
  for (const std::string &line : trace)
    if (line.rfind("release ", 0) == 0 || line.rfind("rebuild ", 0) == 0 ||
        line.rfind("CreateDevice(", 0) == 0 ||
        line.find("Release(IDirect3DDevice9)") != std::string::npos)
      order.push_back(
          line.substr(0, line.find('(') == std::string::npos ? line.size() : line.find('(')));
  EXPECT_THAT(order, ElementsAre("release first", "release second", "Release", "CreateDevice",
                                 "rebuild first", "rebuild second"));
}

// The extra AddRef keeps the device's count above zero after the component's Release, which the
// component logs as a failure. Under zqoHaltOnError the switch then exits with code 1.
TEST_F(ZQVexelTest, ReleaseLeavingReferencesIsReportedAndEndsProgramUnderHalt) {
  Load({zqoHaltOnError, zqoDebugMessage});
  vexel->Device->AddRef();
  IDirect3DDevice9 *held = vexel->Device;
  EXPECT_EXIT(
      {
        support::CheckAtEnd([&] { return vexel->Device == nullptr; });
        ToSaverFullScreen();
      },
      testing::ExitedWithCode(1), "");
  EXPECT_THAT(LogMessages(),
              ElementsAre("      Direct3DDeviceオブジェクトの解放に失敗しました(Error Code = "
                          "UNKNOWN ERROR ... $00000001)"));
  // The exit happened in EXPECT_EXIT's child process, so this process still holds the extra
  // reference and drops it here.
  held->Release();
}

// With no Direct3D object, Loaded writes one log line and leaves D3D and Device null. The later
// switch and FreeForm must add no further line.
TEST_F(ZQVexelTest, MissingDirect3DIsReportedAndNothingElseIsTouched) {
  d3d9::Settings().direct3DUnavailable = true;
  Load({zqoDebugMessage});
  EXPECT_EQ(vexel->D3D, nullptr);
  EXPECT_EQ(vexel->Device, nullptr);
  EXPECT_THAT(LogMessages(),
              ElementsAre("  Direct3Dオプジェクトすら生成できません、論外(Error Code = "
                          "UNKNOWN ERROR ... $00000001)"));
  ToSaverFullScreen();
  EXPECT_EQ(vexel->Device, nullptr);
  FreeForm();
  EXPECT_EQ(LogMessages().size(), 1u);
}

// A failed creation under zqoHaltOnError writes the creation error line naming the failing
// HRESULT, then exits with 1.
TEST_F(ZQVexelTest, FailedDeviceCreationWritesItsLineAndEndsProgramWithCode1) {
  d3d9::Settings().createDeviceResult = D3DERR_NOTAVAILABLE;
  EXPECT_EXIT(Load({zqoHaltOnError, zqoDebugMessage}), testing::ExitedWithCode(1), "");
  EXPECT_THAT(LogMessages(),
              ElementsAre("      Direct3DDeviceオブジェクトの生成に失敗しました(Error Code = "
                          "D3DERR_NOTAVAILABLE)"));
}

// Without halt, a failed re-creation leaves no device and no back buffers and keeps Windowed
// unchanged. Release callbacks still run, but no rebuild follows.
TEST_F(ZQVexelTest, FailedDeviceCreationWithoutHaltLeavesNoDeviceAndNoRebuild) {
  Load({zqoDebugMessage});
  TracedResource resource(vexel, "resource");
  d3d9::Settings().createDeviceResult = D3DERR_OUTOFVIDEOMEMORY;
  d3d9::StartTrace();
  ToSaverFullScreen();
  std::vector<std::string> trace = d3d9::TakeTrace();
  EXPECT_EQ(vexel->Device, nullptr);
  EXPECT_TRUE(vexel->BackBuffers.empty());
  EXPECT_TRUE(vexel->Windowed);
  EXPECT_THAT(Calls(trace, "rebuild"), ElementsAre());
  EXPECT_THAT(Calls(trace, "release"), ElementsAre("release resource"));
}

// Halt and message options without the detailed log must not create the log at all when nothing
// goes wrong.
TEST_F(ZQVexelTest, SaverOptionsWriteNoLineOnCleanRun) {
  Load({zqoHaltOnError, zqoDebugMessage});
  ToSaverFullScreen();
  { TracedResource resource(vexel, "texture"); }
  FreeForm();
  EXPECT_FALSE(LogExists());
}

// The platform's notices (a full screen that runs without the keyboard and pointer) are lines of
// the device's log while the component exists, with the saver's options too.
TEST_F(ZQVexelTest, PlatformNoticesAreLoggedWhileTheComponentExists) {
  Load({zqoHaltOnError, zqoDebugMessage});
  vcl::Notice("held elsewhere");
  FreeForm();
  vcl::Notice("after the component");
  EXPECT_THAT(LogMessages(), ElementsAre("held elsewhere"));
}

// Resources still registered at destroy are freed by the component in registration order. The
// device is released after them, then the Direct3D object, each reaching a zero count. Each
// leftover gets a log line with its ID, counted from 0, and its name. The log ends with a closing
// line and an empty line, and LogIndent is back at 0.
TEST_F(ZQVexelTest, DestroyFreesLeftoverResourcesBeforeReleasingDevice) {
  Load();
  // Neither object is deleted here; the component frees both, including the one that never
  // unregisters itself.
  new TracedResource(vexel, "kept");
  new TracedResource(vexel, "stubborn", false);
  d3d9::StartTrace();
  FreeForm();
  std::vector<std::string> trace = d3d9::TakeTrace();
  std::vector<std::string> order;
  for (const std::string &line : trace)
    if (line.rfind("free ", 0) == 0 ||
        line.find("Release(IDirect3DDevice9)") != std::string::npos ||
        line.find("Release(IDirect3D9)") != std::string::npos)
      order.push_back(line);
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], "free kept");
  EXPECT_EQ(order[1], "free stubborn");
  EXPECT_THAT(order[2], HasSubstr("Release(IDirect3DDevice9) = 0"));
  EXPECT_THAT(order[3], HasSubstr("Release(IDirect3D9) = 0"));
  std::vector<std::string> log = LogMessages();
  EXPECT_THAT(log,
              testing::Contains("  ID 0(kept) のZQVexelリソースは、明示的に解放されていません"));
  EXPECT_THAT(
      log, testing::Contains("  ID 1(stubborn) のZQVexelリソースは、明示的に解放されていません"));
  EXPECT_EQ(log.back(), "");
  EXPECT_EQ(log[log.size() - 2], "■■■それではごきげんよう■■■");
  EXPECT_EQ(LogIndent, 0);
}

} // namespace
} // namespace device_test
