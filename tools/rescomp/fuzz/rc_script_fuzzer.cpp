// libFuzzer target: any text as a resource script. The parser ends, and on failure says where.
#include <stdlib.h>

#include <string>

#include "rc_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  rc::Script script;
  std::string error;
  if (!rc::ParseScript(std::string(reinterpret_cast<const char*>(bytes), size), &script, &error) && error.empty()) {
    abort();
  }
  return 0;
}
