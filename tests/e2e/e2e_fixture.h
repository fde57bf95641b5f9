// Whole programs run as a user runs them: as real processes on the test's private X server
// (tests/support/x_server.h), driven by real input (tests/support/gestures.h).
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/gestures.h"
#include "tests/support/process.h"
#include "tests/support/x_server.h"

namespace e2e {

// The saver program in the shipped folder, the host stand-in and the keyboard's grabber.
std::string SaverProgram();
// The saver program inside `folder`, a copy of the shipped folder.
std::string SaverProgramIn(const std::filesystem::path &folder);
std::string HostWindowProgram();
std::string KeyboardGrabProgram();
std::string OutputFolder();

// The functions and decorations of the Motif hints that a window manager reads.
namespace motif {
constexpr unsigned long kResize = 2;
constexpr unsigned long kMove = 4;
constexpr unsigned long kMinimize = 8;
constexpr unsigned long kMaximize = 16;
constexpr unsigned long kClose = 32;

constexpr unsigned long kBorder = 2;
constexpr unsigned long kResizeHandles = 4;
constexpr unsigned long kTitle = 8;
constexpr unsigned long kMenu = 16;
constexpr unsigned long kMinimizeButton = 32;
constexpr unsigned long kMaximizeButton = 64;
} // namespace motif

} // namespace e2e
