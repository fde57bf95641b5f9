// The standard dialogs of the settings dialog: the font chooser, the file chooser and the
// folder chooser. Each can be answered by a hook instead of being shown (tests set one).
#pragma once

#include "platform/vcl/component.h"
#include "platform/vcl/graphics.h"

#include <functional>

class TWinControl;

// fdEffects lets the user choose underline, strike-out and colour.
enum TFontDialogOption { fdEffects };
using TFontDialogOptions = unsigned;

// Execute shows the chooser, owned by the owner's form, with Font() selected; on OK Font() takes
// the chosen face, character set, size and style and Execute returns true. Every face is offered
// in the four styles of vcl::FontChooser; underline and strike-out only with fdEffects.
class TFontDialog : public TComponent {
public:
  explicit TFontDialog(TComponent *AOwner);

  TFont *Font() { return &font_; }
  TFontDialogOptions Options() const { return options_; }
  void SetOptions(TFontDialogOptions options) { options_ = options; }
  bool Execute();

private:
  TFont font_;
  TFontDialogOptions options_ = 1u << fdEffects;
};

// Execute shows the chooser, owned by the owner's form; on OK FileName() is the chosen file's full
// path (which need not exist) and Execute returns true. The filter is "description|patterns" pairs
// joined by "|", patterns separated by ";".
class TOpenDialog : public TComponent {
public:
  explicit TOpenDialog(TComponent *AOwner);

  AnsiString Title() const { return title_; }
  void SetTitle(const AnsiString &title) { title_ = title; }
  AnsiString Filter() const { return filter_; }
  void SetFilter(const AnsiString &filter) { filter_ = filter; }
  AnsiString FileName() const { return fileName_; }
  void SetFileName(const AnsiString &fileName) { fileName_ = fileName; }
  bool Execute();

private:
  AnsiString title_;
  AnsiString filter_;
  AnsiString fileName_;
};

// Options of the folder chooser. The chooser here is always the resizable one of the newer
// style and offers no button that makes a folder, whatever the options say.
enum TSelectDirExtOpt { sdNewFolder, sdShowEdit, sdNewUI };
using TSelectDirExtOpts = unsigned;
constexpr TSelectDirExtOpts SelectDirOpt(TSelectDirExtOpt option) { return 1u << option; }

// The system's folder chooser, owned by `parent`, with `caption` as its instruction inside it,
// showing file-system folders from the top of the tree with none chosen. On OK `directory` is
// the chosen folder's full path and the result is true.
bool SelectDirectory(const AnsiString &caption, const WideString &root, AnsiString &directory,
                     TSelectDirExtOpts options, TWinControl *parent);

namespace vcl {

// A chosen name that code page 932 cannot hold is refused with this box (the chooser then
// answers Cancel).
extern const char *const kUnfitNameMessageUtf8;

// Answer the choosers instead of showing them: return true for OK after filling in the choice.
// The file and folder hooks answer as the platform's chooser does, with a UTF-8 path, which is
// then taken (or refused) as a chosen one is.
using FontDialogHook = std::function<bool(TFont &font, TFontDialogOptions options)>;
using OpenDialogHook = std::function<bool(const TOpenDialog &dialog, std::string &chosenUtf8)>;
using SelectDirectoryHook = std::function<bool(const AnsiString &caption, std::string &chosenUtf8)>;
void SetFontDialogHook(FontDialogHook hook);
void SetOpenDialogHook(OpenDialogHook hook);
void SetSelectDirectoryHook(SelectDirectoryHook hook);

} // namespace vcl
