// Pictures of the running saver made from its own frames: the saver form runs on the software
// device with no screen, a fixed random sequence and a clock that moves one frame period per
// pass, over the shipped data found beside the program; its back buffer is then read back.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <functional>
#include <string>

#include "platform/win32/window_surface.h"

namespace saver_snapshot {

// The saver's 800 x 600 picture after `frames` frames, or a null image when the saver could not
// start. Needs a Qt platform (offscreen serves) and SayloomLumivaneSaverData beside the program.
QImage RunSaver(int frames, unsigned seed);
// The same run, handing each frame's picture to `eachFrame` as it is drawn (null images when
// the saver could not start).
void RunSaver(int frames, unsigned seed, const std::function<void(const QImage &)> &eachFrame);

// The same run, handing each picture the device presents to `eachPresent` with the tiles it
// flagged as changed since the picture it presented before (the flags live for the call only).
using PresentHandler =
    std::function<void(const QImage &picture, const win32::ChangedTiles &changes)>;
void RunSaverPresents(int frames, unsigned seed, const PresentHandler &eachPresent);

// The picture squeezed or stretched to `size` (the preview form stretches it back).
QImage Stretched(const QImage &frame, QSize size);
// The part of the picture `zoom` times the size with the most firefly glow and characters,
// scaled to the size.
QImage BrightestPart(const QImage &frame, QSize size, int zoom);

// A baseline JFIF JPEG with three colour components.
bool WriteBaselineJpeg(const QImage &picture, const std::string &fileName, int quality = 90);

} // namespace saver_snapshot
