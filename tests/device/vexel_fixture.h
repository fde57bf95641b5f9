// A form with a device component on it, as the saver's form resource makes it: the component is
// owned by the form and loaded once its properties are set.
#pragma once

#include "device/texture.h"
#include "device/zq_vexel.h"
#include "platform/vcl/forms.h"
#include "tests/device/device_fixture.h"

namespace device_test {

// The raw pixel (x, y) of level 0, read through a read-only lock.
DWORD PixelAt(TZQTexture &texture, int x, int y);

class VexelTest : public DeviceTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // Makes the form (client area 320 x 240) and the component, and runs the component's Loaded
  // with these options.
  void Load(TZQDebugOption options = {zqoDebugMessage, zqoDetailedLog});
  // The saver's switch to full screen.
  void ToSaverFullScreen();
  // Frees the form and with it the component.
  void FreeForm();
  // The trace lines that begin with `call`.
  static std::vector<std::string> Calls(const std::vector<std::string> &trace,
                                        const std::string &call);

  // A texture on the component's device as the saver makes them (managed pool, full chain).
  std::unique_ptr<TZQTexture>
  NewTexture(const std::vector<D3DFORMAT> &formats = AlphaTextureFormats,
             D3DPOOL pool = D3DPOOL_MANAGED);
  // Writes `bytes` to a file of the test's folder and returns its name (code page 932).
  AnsiString WriteFile(const std::string &name, const std::vector<std::uint8_t> &bytes);

  // The Qt application the form needs, for the test.
  std::unique_ptr<vcl::ApplicationScope> application;
  TForm *form = nullptr;
  TZQVexel *vexel = nullptr;
};

} // namespace device_test
