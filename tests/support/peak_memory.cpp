#include "tests/support/peak_memory.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace support {

void ResetPeakMemory() {
  // Linux's way to restart the high-water mark of the resident set.
  std::ofstream clear("/proc/self/clear_refs");
  if (!(clear << "5" << std::flush))
    throw std::runtime_error("the peak memory cannot be reset");
}

long PeakMemoryKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0)
      return std::stol(line.substr(6));
  throw std::runtime_error("no peak memory in /proc/self/status");
}

} // namespace support
