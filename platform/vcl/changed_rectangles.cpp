#include "platform/vcl/changed_rectangles.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vcl {

win32::ChangedTiles ChangedSince(const win32::ChangedTiles *changes, std::uint64_t held) {
  if (changes && changes->since != 0 && changes->since == held)
    return *changes;
  return {};
}

QRect ToQRect(const RECT &rectangle) {
  return QRect(QPoint(rectangle.left, rectangle.top),
               QPoint(rectangle.right - 1, rectangle.bottom - 1));
}

void CopyRectangle(const std::uint8_t *from, int fromPitch, std::uint8_t *to, int toPitch,
                   const QRect &rectangle) {
  const std::size_t at = static_cast<std::size_t>(rectangle.x()) * 4;
  const std::size_t bytes = static_cast<std::size_t>(rectangle.width()) * 4;
  for (int y = rectangle.top(); y <= rectangle.bottom(); ++y)
    std::memcpy(to + static_cast<std::ptrdiff_t>(y) * toPitch + at,
                from + static_cast<std::ptrdiff_t>(y) * fromPitch + at, bytes);
}

QRect PlacedRectangle(const QRect &rectangle, QSize picture, QSize placed) {
  const auto scaled = [](int at, int from, int to) {
    return static_cast<int>(static_cast<long long>(at) * to / from);
  };
  const int left = std::max(scaled(rectangle.left(), picture.width(), placed.width()) - 1, 0);
  const int top = std::max(scaled(rectangle.top(), picture.height(), placed.height()) - 1, 0);
  const int right = std::min(
      scaled(rectangle.left() + rectangle.width() + 1, picture.width(), placed.width()) + 1,
      placed.width());
  const int bottom = std::min(
      scaled(rectangle.top() + rectangle.height() + 1, picture.height(), placed.height()) + 1,
      placed.height());
  return QRect(left, top, right - left, bottom - top);
}

} // namespace vcl
