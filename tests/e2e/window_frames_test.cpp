// The frames the programs' windows ask a window manager for, read from the X properties it reads.
#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "tests/support/files.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace e2e::motif;

struct FrameCase {
  const char *name;
  std::string program;
  int width;
  int height;
  unsigned long functions;
  unsigned long decorations;
};

// The settings dialog (a dialog border: its caption has the close button only) and the installer
// (a single border with the system menu and the minimize button): neither can be resized or
// maximized.
TEST(WindowFrames, FixedBordersOfferNoResizeAndTheirCaptionsTheButtonsTheFormsAsk) {
  const fs::path dist = fs::path(e2e::SaverProgram()).parent_path();
  const FrameCase cases[] = {
      {"settings dialog", e2e::SaverProgram(), 485, 397, kMove | kClose, kBorder | kTitle | kMenu},
      {"installer", (dist / "SayloomLumivaneSaverSetUp").string(), 337, 122,
       kMove | kMinimize | kClose, kBorder | kTitle | kMenu | kMinimizeButton},
  };
  for (const FrameCase &frame : cases) {
    SCOPED_TRACE(frame.name);
    const fs::path folder = support::FreshFolder(std::string("frames ") + frame.name);
    fs::create_directories(folder / "Windows");
    support::Process program = support::StartXClient(
        {frame.program}, {.environment = {{"SAYLOOM_MESSAGE_LOG", (folder / "log").string()},
                                          {"WINDIR", (folder / "Windows").string()}}});
    const std::optional<support::Window> window = support::WaitForWindowOf(program.pid);
    ASSERT_TRUE(window);
    const support::FrameHints hints = support::FrameHintsOf(*window);
    EXPECT_EQ(hints.minWidth, frame.width);
    EXPECT_EQ(hints.minHeight, frame.height);
    EXPECT_EQ(hints.maxWidth, frame.width);
    EXPECT_EQ(hints.maxHeight, frame.height);
    EXPECT_EQ(hints.functions, frame.functions);
    EXPECT_EQ(hints.decorations, frame.decorations);
    support::RequestClose(*window);
    EXPECT_EQ(support::WaitForExit(program), 0);
  }
}

} // namespace
