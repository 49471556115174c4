// The registry's test hook (implemented in storage/).
#pragma once

namespace jxplat {

// Forgets every volatile key (REG_OPTION_VOLATILE) in the registry file, as a restart of the handset
// does; other processes see the change at their next registry call.
void RegistryRestart();

} // namespace jxplat
