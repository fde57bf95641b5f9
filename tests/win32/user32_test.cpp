/*
 * Tests that ShowCursor keeps a display counter and tells the listener only when the count crosses
 * into or out of the negatives. Also tests that IsWindow and GetWindowRect reject zero and
 * negative handles.
 */
#include "platform/win32/user32.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ShowCursor, BlanksTheCursorOnlyWhileTheCounterIsBelowZero) {
  std::vector<bool> changes;
  win32::SetCursorListener([&](bool hidden) { changes.push_back(hidden); });
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_TRUE(win32::CursorHidden());
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_TRUE(win32::CursorHidden());
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_FALSE(win32::CursorHidden());
  EXPECT_EQ(ShowCursor(TRUE), 1);
  EXPECT_EQ(ShowCursor(FALSE), 0);
  win32::SetCursorListener(nullptr);
  // There are only two changes: hidden at -1 and shown again at 0. The moves to -2 and to 1, and
  // back to 0 from 1, cross no boundary.
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST(IsWindow, NamesNoWindowForZeroOrANegativeHandle) {
  EXPECT_FALSE(IsWindow(0));
  EXPECT_FALSE(IsWindow(static_cast<HWND>(static_cast<std::uint32_t>(-5))));
  RECT rect{1, 2, 3, 4};
  EXPECT_FALSE(GetWindowRect(0, &rect));
  // A failed GetWindowRect clears the rectangle, so right falls from 3 to 0.
  EXPECT_EQ(rect.right, 0);
}
