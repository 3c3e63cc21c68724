// Whole files read into memory for the D3DX functions that take a file name.
#pragma once

#include <vector>

namespace d3dx8 {

// False when the file cannot be opened or read; `bytes` then holds nothing.
bool ReadWholeFile(const char* path, std::vector<char>* bytes);

}  // namespace d3dx8
