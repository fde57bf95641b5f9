/*
 * Sizes the form before making the component on it, and sets the debug options before Loaded runs,
 * so Loaded sees both.
 */
#include "tests/support/vexel_form.h"

namespace support {

VexelForm MakeVexelForm(int clientWidth, int clientHeight, TZQDebugOption options) {
  VexelForm made;
  made.form = new TForm(nullptr);
  made.form->SetClientWidth(clientWidth);
  made.form->SetClientHeight(clientHeight);
  made.vexel = new TZQVexel(made.form);
  made.vexel->DebugOption = options;
  made.vexel->Loaded();
  return made;
}

} // namespace support
