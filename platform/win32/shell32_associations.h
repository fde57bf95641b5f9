// FindExecutableA: the program the desktop associates with a document. On Linux the
// association is the desktop's default application for the document's MIME type (mimeapps.list
// of the XDG configuration and data folders, then the applications' own MIME lists), and the
// program is the first word of that application's Exec line, looked up in PATH.
#pragma once

#include "platform/win32/shell32.h"

// Copies the program's full path (code page 932) into `result` (MAX_PATH bytes). Returns a value
// above 32 on success; ERROR_FILE_NOT_FOUND when the document does not exist, SE_ERR_NOASSOC when
// no program is associated (`result` is then empty). `directory` is the folder of a relative
// `file`.
HINSTANCE FindExecutableA(const char *file, const char *directory, char *result);
