// The most memory the test program has held, for tests of what a load may cost.
#pragma once

namespace support {

// Starts the count of the peak afresh from what the program holds now.
void ResetPeakMemory();
// The most resident memory the program has held since the last ResetPeakMemory (or since it
// started), in KiB.
long PeakMemoryKiB();

} // namespace support
