/*
 * Builds a form holding a TZQVexel component for device tests and tears it down again. It also
 * provides helpers that read one texture pixel, write a file into the test folder and filter a
 * call trace. SetUp creates the application scope before any form exists. TearDown frees the form,
 * then drops the scope, then takes any leftover trace, and only then runs the base teardown. Load
 * must run before ToSaverFullScreen or NewTexture, because both use vexel.
 */
#include "tests/device/vexel_fixture.h"

#include "platform/d3d9/call_trace.h"

#include <fstream>

namespace device_test {

void VexelTest::SetUp() {
  DeviceTest::SetUp();
  application = std::make_unique<vcl::ApplicationScope>();
}

void VexelTest::TearDown() {
  // The form is freed while the application scope it was made under still exists.
  FreeForm();
  application.reset();
  // Takes and drops any trace lines a test started but never took, so they cannot reach the next
  // test.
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
  // Both pointers are cleared before Free, so a second call returns at once, for example from a
  // test body and then TearDown. The component is owned by the form and goes with it.
  TForm *freed = form;
  form = nullptr;
  vexel = nullptr;
  freed->Free();
}

std::unique_ptr<TZQTexture> VexelTest::NewTexture(const std::vector<D3DFORMAT> &formats,
                                                  D3DPOOL pool) {
  return std::make_unique<TZQTexture>(vexel, formats, 0, pool, 0, "");
}

DWORD PixelAt(TZQTexture &texture, int x, int y) {
  D3DLOCKED_RECT locked{};
  RECT pixel{x, y, x + 1, y + 1};
  if (texture.LockRect(0, pixel, D3DLOCK_READONLY, locked) != D3D_OK)
    return 0xDEADBEEF;
  DWORD value = 0;
  // Bytes are assembled little-endian, byte i into bits 8i. Four bytes 0x11, 0x22, 0x33, 0x44 give
  // 0x44332211. With fewer bytes per pixel, the upper bytes stay zero.
  for (UINT i = 0; i < texture.BytesPerPixel; ++i)
    value |= static_cast<DWORD>(static_cast<const std::uint8_t *>(locked.pBits)[i]) << (8 * i);
  texture.UnlockRect();
  return value;
}

AnsiString VexelTest::WriteFile(const std::string &name, const std::vector<std::uint8_t> &bytes) {
  std::filesystem::path path = folder / name;
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char *>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return win32::Utf8ToCp932(path.string());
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
