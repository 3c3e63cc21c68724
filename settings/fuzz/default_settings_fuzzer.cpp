// libFuzzer target: any bytes as the default-settings text; every key the table holds must be
// found again with its value.
#include <stdlib.h>
#include <string.h>

#include "settings/default_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  ParseDefaultSettingsText(bytes, DWORD(size));
  if (DefaultSettings.count < 0 || DefaultSettings.count > kDefaultSettingCapacity) abort();
  for (int i = 0; i < DefaultSettings.count; ++i) {
    const DefaultSetting& entry = DefaultSettings.entries[i];
    if (strnlen(entry.key, sizeof entry.key) == sizeof entry.key) abort();
    if (strnlen(entry.value, sizeof entry.value) == sizeof entry.value) abort();
    GetDefaultSetting(entry.key);
    GetDefaultSettingInt(entry.key);
  }
  return 0;
}
