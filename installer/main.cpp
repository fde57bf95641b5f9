// The installer program: one window that puts the screen saver and its files into place.
#include "installer/install_form.h"

int main(int argc, char **argv) {
  vcl::ApplicationScope scope(argc, argv);
  Application->Initialize();
  Application->SetTitle(win32::Utf8ToCp932("ルミナーレのインストール"));
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
