// How the background music tells its files apart and names them on the screen.
#pragma once

#include "platform/win32/cp932.h"

// A file is MIDI when its extension is exactly ".mid"; once playing, anything else is MP3.
bool IsMidiMusic(const AnsiString &fileName);
// The folder search and the set-up know only ".mid" and ".mp3", written exactly so.
bool IsMp3Music(const AnsiString &fileName);
// The path as the title shows it: whole up to 40 UTF-16 units, else its first 10 units, "..."
// and its last 27.
WideString ShortenMusicTitle(const AnsiString &Path);
