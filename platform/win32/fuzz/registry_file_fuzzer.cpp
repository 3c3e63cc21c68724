// libFuzzer target: any text as the registry file. The valid part it reads must format to a
// file that reads back to the same document, and lookups of every key and value must find it.
#include <stdlib.h>

#include <string_view>

#include "win32_registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace win32::registry;
  const ParseResult parsed = ParseDocument(std::string_view(reinterpret_cast<const char*>(bytes), size));
  const std::string text = FormatDocument(parsed.document);
  const ParseResult again = ParseDocument(text);
  if (again.damaged || FormatDocument(again.document) != text) abort();
  for (const Key& key : parsed.document.keys) {
    const Key* found = parsed.document.FindKey(key.path);
    if (found == nullptr || !parsed.document.HasKey(key.path)) abort();
    for (const Value& value : key.values) {
      if (FindValue(*found, value.name) == nullptr) abort();
    }
  }
  return 0;
}
