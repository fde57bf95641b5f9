// The rectangles of a presented picture that changed, as both ways of showing it use them: copied
// into the picture the window holds, and found again in the window, where the picture is scaled
// onto its place (nearest pixel, as Qt's unsmoothed scaling and the X server's fast filter).
#pragma once

#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

#include "platform/win32/window_surface.h"
#include "platform/win32/windows_types.h"

namespace vcl {

// The tiles of a picture that changed since picture `held` (the one the window holds): the
// device's changed tiles when their `since` is that picture, otherwise tiles without flags (any
// of them may have changed).
win32::ChangedTiles ChangedSince(const win32::ChangedTiles *changes, std::uint64_t held);

// A picture a presenter holds where it shows it (the last one it sent), as the choice of what to
// send next reads it: its number (0 when it came with none) and, when the choice is to compare
// tiles with it, its pixels (`pitch` bytes a row).
struct HeldPicture {
  QSize size;
  std::uint64_t number = 0;
  const std::uint8_t *pixels = nullptr;
  int pitch = 0;
};

// The rectangles of a presented picture of the held picture's size (`pixels`, `pitch` bytes a
// row) that are to be sent to where the held one shows: the tiles changed since it, by
// ChangedSince (every tile when the changes count from another picture), merged as
// win32::ChangedRectangles merges them; with the held pixels, only those tiles that differ from
// them, each compared row by row until a row differs.
std::vector<QRect> RectanglesToSend(const std::uint8_t *pixels, int pitch,
                                    const win32::ChangedTiles *changes, const HeldPicture &held);

QRect ToQRect(const RECT &rectangle);

// Copies `rectangle` of a 32-bit picture of `fromPitch` bytes a row into the same place of one of
// `toPitch` bytes a row.
void CopyRectangle(const std::uint8_t *from, int fromPitch, std::uint8_t *to, int toPitch,
                   const QRect &rectangle);

// The pixels of a place of size `placed` whose nearest pixels of a picture of size `picture`
// lie in `rectangle`, and a pixel more on each side (which draws the same again): drawn with the
// picture at the same offset as a whole drawing, they come out exactly as in it.
QRect PlacedRectangle(const QRect &rectangle, QSize picture, QSize placed);

} // namespace vcl
