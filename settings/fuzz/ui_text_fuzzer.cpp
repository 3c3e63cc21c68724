// libFuzzer target: any bytes as the UI text table; lookups of the keys it holds, the About
// lines and the caption stay inside their buffers.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "settings/ui_text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  LoadTextTableFrom(bytes, DWORD(size));
  if (TextTable.count < 0 || TextTable.count > kTextTableCapacity) abort();
  for (int i = 0; i < TextTable.count; ++i) {
    const char* line = TextTable.narrow[i];
    const size_t length = strnlen(line, sizeof TextTable.narrow[i]);
    if (length == sizeof TextTable.narrow[i]) abort();
    if (length >= 2 && line[0] == '#' && line[length - 1] == '#') {
      const std::string key(line + 1, length - 2);
      GetUIText(key.c_str());
      FormatPercentLabel(key.c_str(), -2147483647 - 1);
    }
  }
  for (const char* about : AboutLines) {
    if (strnlen(about, kAboutLineCapacity) == kAboutLineCapacity) abort();
  }
  return 0;
}
