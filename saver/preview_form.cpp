/*
 * Builds the preview form as a child of the host's preview window and keeps its stretched picture
 * the size of the form.
 */
#include "saver/preview_form.h"

#include "platform/vcl/resources.h"

// Zero until the main block writes the handle. CreateParams reads it when the window is made.
HWND PreviewWindow = 0;
RECT PreviewRect;
TPrvForm *PrvForm = nullptr;

namespace {

// The still picture is stored with the form, as a JPEG.
std::unique_ptr<TJPEGImage> StoredPicture() {
  TResourceStream stream("PrvForm/Image1.jpg");
  auto picture = std::make_unique<TJPEGImage>();
  picture->LoadFromStream(stream);
  return picture;
}

} // namespace

TPrvForm::TPrvForm(TComponent *AOwner) : TForm(AOwner), Image1(new TImage(this)) {
  SetBorderStyle(bsNone);
  SetCaption("PrvForm");
  SetColor(clBtnFace);
  SetBounds(0, 0, 432, 241);
  Image1->SetParent(this);
  Image1->SetBounds(0, 0, 433, 241);
  Image1->SetStretch(true);
  Image1->SetPicture(StoredPicture());
  OnResize = [this](TObject *Sender) { FormResize(Sender); };
}

void TPrvForm::CreateParams(TCreateParams &Params) {
  TForm::CreateParams(Params);
  Params.WndParent = PreviewWindow;
  // Replacing the popup style with the child style puts the form inside the host's window, at
  // coordinates relative to it.
  Params.Style = (Params.Style & ~WS_POPUP) | WS_CHILD;
}

void TPrvForm::FormResize(TObject *) {
  Image1->SetWidth(Width());
  Image1->SetHeight(Height());
}
