// The preview form: a borderless child of the host's preview window showing one still picture,
// stretched to fill it.
#pragma once

#include "platform/vcl/ext_ctrls.h"
#include "platform/vcl/forms.h"

// Written by the main block before the preview form is made.
extern HWND PreviewWindow;
extern RECT PreviewRect;

class TPrvForm : public TForm {
public:
  explicit TPrvForm(TComponent *AOwner);

  void FormResize(TObject *Sender);

  TImage *Image1;

protected:
  void CreateParams(TCreateParams &Params) override;
};

extern TPrvForm *PrvForm;
