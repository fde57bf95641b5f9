// Tests of a library that keeps what it read for the life of the process (GIO reads the XDG
// folders once and follows changes in them in the background): such a test runs again alone in a
// new run of the test program, which starts with nothing read.
//
//   TEST_F(Associations, ...) {
//     if (support::RanInOwnProcess())
//       return;
//     ... the test, in a process of its own ...
//   }
#pragma once

namespace support {

// Runs the current test again in a new run of the test program (with the environment the test has
// set so far), fails the current test when that run does not pass it, and returns true. In that
// run: returns false, and the test goes on there.
bool RanInOwnProcess();

} // namespace support
