// Whole programs run as a user runs them: as real processes on the test's private X server
// (tests/support/x_server.h), driven by real input (tests/support/gestures.h).
#pragma once

#include <string>

#include "tests/support/gestures.h"
#include "tests/support/process.h"
#include "tests/support/x_server.h"

namespace e2e {

// The saver program in the shipped folder, and the host stand-in.
std::string SaverProgram();
std::string HostWindowProgram();
std::string OutputFolder();

} // namespace e2e
