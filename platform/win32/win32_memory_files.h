// Temporary files held in memory: an anonymous memory file (memfd) named by its /proc/self/fd
// path, so that the file functions and dlopen reach it by name while nothing lies on disk.
#pragma once

#include <string>

namespace win32 {

// A new empty memory file that can be written, read and mapped for execution; its name is
// "/proc/self/fd/N". Empty when the system offers no such file (no memfd, no /proc, or
// executable memory files refused).
std::string CreateMemoryFile();

// Whether the name is that of a memory file (live or gone).
bool IsMemoryFileName(const std::string& name);

// Closes the memory file of that name; false when it is not live. Mappings made from it stay.
bool DeleteMemoryFile(const std::string& name);

// For tests of the disk fallback: with false, CreateMemoryFile acts as on a system without
// memory files.
void SetMemoryFilesAvailable(bool available);

}  // namespace win32
