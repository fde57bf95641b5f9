// FindExecutableA: the program the desktop associates with a document. On Linux the
// association is the first application that GIO gives for the document's type, in the desktop's
// order (default, associations, the applications' own declarations), that opens it without a
// terminal; the program is that application's executable, looked up in PATH.
#pragma once

#include "platform/win32/shell32.h"

// Copies the program's full path (code page 932) into `result` (MAX_PATH bytes). Returns a value
// above 32 on success; ERROR_FILE_NOT_FOUND when the document does not exist, SE_ERR_NOASSOC when
// no program is associated (`result` is then empty). `directory` is the folder of a relative
// `file`.
HINSTANCE FindExecutableA(const char *file, const char *directory, char *result);
