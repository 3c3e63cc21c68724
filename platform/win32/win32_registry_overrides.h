// Values that override what HKEY_CURRENT_USER holds, for this process only: queries see them,
// nothing writes them to the file (the settings a screensaver host passes for one run).
#pragma once

#include <windows.h>

#include <string>

namespace win32 {

// `keyPath` is below HKEY_CURRENT_USER; the value reads as a REG_DWORD.
void OverrideRegistryValue(const std::string& keyPath, const std::string& name, DWORD value);

}  // namespace win32
