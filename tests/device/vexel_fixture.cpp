#include "tests/device/vexel_fixture.h"

#include "platform/d3d9/call_trace.h"

namespace device_test {

void VexelTest::SetUp() {
  DeviceTest::SetUp();
  EnsureApplication();
}

void VexelTest::TearDown() {
  FreeForm();
  d3d9::TakeTrace();
  DeviceTest::TearDown();
}

void VexelTest::Load(TZQDebugOption options) {
  form = new TForm(nullptr);
  form->SetLeft(40);
  form->SetTop(30);
  form->SetClientWidth(320);
  form->SetClientHeight(240);
  vexel = new TZQVexel(form);
  vexel->DebugOption = options;
  vexel->Loaded();
}

void VexelTest::ToSaverFullScreen() {
  vexel->ToFullScreenMode(800, 600, D3DFMT_A8R8G8B8, {}, 0, D3DPRESENT_INTERVAL_IMMEDIATE,
                          D3DSWAPEFFECT_DISCARD, D3DMULTISAMPLE_NONE, 0);
}

void VexelTest::FreeForm() {
  if (!form)
    return;
  TForm *freed = form;
  form = nullptr;
  vexel = nullptr;
  freed->Free();
}

std::vector<std::string> VexelTest::Calls(const std::vector<std::string> &trace,
                                          const std::string &call) {
  std::vector<std::string> calls;
  for (const std::string &line : trace)
    if (line.rfind(call, 0) == 0)
      calls.push_back(line);
  return calls;
}

} // namespace device_test
