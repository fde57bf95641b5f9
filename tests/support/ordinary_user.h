// Tests of what an ordinary user may not do. Root passes every permission check, so when the test
// program runs as root, such a test runs again in a run of the program as the user "nobody":
//
//   TEST_F(Files, AFileTheUserMayNotWriteIsKept) {
//     if (support::RanAsOrdinaryUser())
//       return;
//     ... the test, as an ordinary user ...
//   }
#pragma once

namespace support {

// As root: runs the current test again in a new run of the test program as "nobody" (in folders
// of its own below the temporary folder), fails the current test when that run does not pass it,
// and returns true. As any other user: returns false, and the test goes on here.
bool RanAsOrdinaryUser();

} // namespace support
