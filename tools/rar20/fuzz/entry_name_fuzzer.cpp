// libFuzzer target: any stored name, plain or in the Unicode form, through the decoding and the
// path check of rar20 x. A path the check lets through must stay below the target folder and
// hold no control character.
#include <stdlib.h>

#include <string>

#include "entry_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (size < 1 || size > 1 + 259) return 0;
  const bool unicode = (bytes[0] & 1) != 0;
  const std::string stored(reinterpret_cast<const char*>(bytes + 1), size - 1);
  const std::string name = DecodeEntryName(stored.data(), uint32_t(stored.size()), unicode);
  const std::string path = SafeRelativePath(name);
  if (path.empty()) return 0;
  if (path[0] == '/' || (path.size() >= 2 && path[1] == ':')) abort();
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos) abort();
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  for (const char c : path) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) abort();
  }
  return 0;
}
