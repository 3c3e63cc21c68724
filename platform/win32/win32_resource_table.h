// The layout of the resource table that tools/rescomp emits into an executable, and through
// which FindResourceA & co. find the embedded files. Each executable links at most one table;
// one without a table simply finds no resources.
#pragma once

#include <stdint.h>

extern "C" {

// All fields are 64 bits wide so that the assembler output is a plain list of .quad values.
struct Win32ResourceEntry {
  const char* typeName;  // custom type as written in the script, or null for a numeric type
  uint64_t typeId;       // numeric type (RT_BITMAP = 2 ...), 0 for a named type
  const char* name;      // named resource, or null for an integer id
  uint64_t nameId;
  const uint8_t* data;   // the bytes, followed by one zero byte that is not counted in size
  uint64_t size;
};

struct Win32ResourceTable {
  uint64_t count;
  const Win32ResourceEntry* entries;
};

// Defined by the rescomp output; weak, so executables without resources link too.
extern const Win32ResourceTable brennmoor_resource_table __attribute__((weak));
}
