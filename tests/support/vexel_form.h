// A form with the device component on it, as the saver's form resource makes it, for tests and
// benchmarks that draw on the software device (no screen):
//
//   support::VexelForm made = support::MakeVexelForm(800, 600);
//   ... made.vexel->Device ...
//   made.form->Free(); // frees the component too
#pragma once

#include "device/zq_vexel.h"
#include "platform/vcl/forms.h"

namespace support {

struct VexelForm {
  TForm *form = nullptr;
  TZQVexel *vexel = nullptr; // owned by the form
};

// Makes the form (client area width x height, not shown) and the component, and runs the
// component's Loaded with these debug options.
VexelForm MakeVexelForm(int clientWidth, int clientHeight, TZQDebugOption options = {});

} // namespace support
