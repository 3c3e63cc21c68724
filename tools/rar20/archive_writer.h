// Writes RAR 2.0 archives: the marker, a main header, one file header per entry (version needed
// 20, host Windows, "\" separators, fixed time) with stored or packed data, and the end block.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct ArchiveInput {
  std::string name;  // path inside the archive, parts separated by "\"
  bool directory;
  std::vector<uint8_t> data;
};

struct ArchiveOptions {
  bool solid = false;
  int level = 3;  // 0 stores everything; 1..5 pack with methods 0x31..0x35
};

// Builds the archive in memory from entries in the order given.
std::vector<uint8_t> WriteArchive(const std::vector<ArchiveInput>& entries, const ArchiveOptions& options);
