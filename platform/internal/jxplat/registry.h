// The registry's test hooks (implemented in storage/).
#pragma once

#include <string>
#include <string_view>

namespace jxplat {

// Replaces the whole registry with keys and values in the registry file's format (see
// platform/storage/RegistryTree.h; the first line "JXKIVO-REGISTRY 1" may be left out), e.g.
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Corvane\Theme]
//   "ThemeName"=sz:"Blue"
// so a test starts from a seeded registry. False (registry unchanged) for malformed text.
bool SeedRegistry(std::string_view text);
// The whole registry in the file's format.
std::string RegistryText();

// Forgets every volatile key (REG_OPTION_VOLATILE) in the registry file, as a restart of the handset
// does; other processes see the change at their next registry call.
void RegistryRestart();

} // namespace jxplat
