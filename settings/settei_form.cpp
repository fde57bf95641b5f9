#include "settings/settei_form.h"

TSayloomLumivaneSaverSetteiForm *SayloomLumivaneSaverSetteiForm = nullptr;

TSayloomLumivaneSaverSetteiForm::TSayloomLumivaneSaverSetteiForm(TComponent *AOwner)
    : TForm(AOwner) {
  SetBorderStyle(bsDialog);
  SetCaption(win32::Utf8ToCp932("ルミナーレの設定"));
  SetBounds(0, 0, 480, 400);
}
