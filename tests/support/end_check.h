// Checks at the program's orderly end, for death tests: Halt frees the application's components,
// the last made first, before the process exits.
#pragma once

#include <functional>

namespace support {

// Makes a component owned by the application that, when freed, ends the program with code 2
// unless `holds` returns true; a death test that expects code 1 thereby also sees it held.
void CheckAtEnd(std::function<bool()> holds);

} // namespace support
