// The rectangles of a presented picture that changed, as both ways of showing it use them: copied
// into the picture the window holds, and found again in the window, where the picture is scaled
// onto its place (nearest pixel, as Qt's unsmoothed scaling and the X server's fast filter).
#pragma once

#include <QRect>
#include <QSize>

#include <cstdint>

#include "platform/win32/window_surface.h"
#include "platform/win32/windows_types.h"

namespace vcl {

// The tiles of a picture that changed since picture `held` (the one the window holds): the
// device's changed tiles when their `since` is that picture, otherwise tiles without flags (any
// of them may have changed).
win32::ChangedTiles ChangedSince(const win32::ChangedTiles *changes, std::uint64_t held);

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
