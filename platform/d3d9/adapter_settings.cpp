/*
 * One process-wide AdapterSettings, made on first use; a reset restores defaults.
 */
#include "platform/d3d9/adapter_settings.h"

namespace d3d9 {

AdapterSettings &Settings() {
  static AdapterSettings settings;
  return settings;
}

void ResetAdapterSettings() { Settings() = AdapterSettings(); }

} // namespace d3d9
