// Tests of a library that keeps what it read for the life of the process (GIO reads the XDG
// folders once and follows changes in them in the background): such a test runs again alone in a
// new run of the test program, which starts with nothing read.
//
//   TEST_F(Associations, ...) {
//     if (support::RanInOwnProcess())
//       return;
//     ... the test, in a process of its own ...
//   }
//
// Tests of a full disk run again with mounts of their own, where they mount a small disk
// (support::SmallDisk, files.h) that nothing outside the run sees:
//
//   TEST_F(Install, ...) {
//     if (support::RanWithItsOwnMounts())
//       return;
//     support::SmallDisk disk(folder, 256);
//     ... the test, on a disk of 256 KiB at `folder` ...
//   }
#pragma once

namespace support {

// Runs the current test again in a new run of the test program (with the environment the test has
// set so far), fails the current test when that run does not pass it, and returns true. In that
// run: returns false, and the test goes on there.
bool RanInOwnProcess();
// As RanInOwnProcess, the new run in a mount namespace of its own (unshare; in a user namespace
// of its own too when the test program is not root, where it counts as root), whose mounts go
// with it.
bool RanWithItsOwnMounts();

} // namespace support
