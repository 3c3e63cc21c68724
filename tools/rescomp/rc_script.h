// The resource script as rescomp understands it: the statements both it and windres accept.
// A "// generated" comment on a resource line marks a file that the content tools make later.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rc {

constexpr uint64_t kBitmap = 2;
constexpr uint64_t kDialog = 5;
constexpr uint64_t kGroupIcon = 14;

struct Resource {
  std::string typeName;  // custom type, empty for a numeric type
  uint64_t typeId = 0;
  std::string name;      // named resource, empty for an integer id
  uint64_t nameId = 0;
  std::string file;      // file to embed, found along the search folders
  std::string binary;    // bytes built from the script itself (dialog templates)
  bool generated = false;
  int line = 0;
};

struct Script {
  std::vector<Resource> resources;
};

// Parses the script; on failure `error` holds "line: message".
bool ParseScript(const std::string& text, Script* script, std::string* error);

}  // namespace rc
