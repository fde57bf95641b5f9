// The settings dialog.
#pragma once

#include "platform/vcl/forms.h"

class TSayloomLumivaneSaverSetteiForm : public TForm {
public:
  explicit TSayloomLumivaneSaverSetteiForm(TComponent *AOwner);
};

extern TSayloomLumivaneSaverSetteiForm *SayloomLumivaneSaverSetteiForm;
