// The fuzz input of the shader translator: one byte giving the number n of declaration tokens,
// n declaration DWORDs, then the function's DWORDs (little-endian), so that a mutation can change
// either without shifting the other.
#pragma once

#include <stdint.h>
#include <string.h>

#include <vector>

struct ShaderTokenInput {
  std::vector<uint32_t> declaration;
  std::vector<uint32_t> function;
};

inline ShaderTokenInput SplitShaderTokens(const uint8_t* bytes, size_t size) {
  ShaderTokenInput input;
  if (size == 0) return input;
  const size_t words = (size - 1) / 4;
  const size_t declared = bytes[0] < words ? bytes[0] : words;
  input.declaration.resize(declared);
  input.function.resize(words - declared);
  if (declared > 0) memcpy(input.declaration.data(), bytes + 1, declared * 4);
  if (words > declared) memcpy(input.function.data(), bytes + 1 + declared * 4, (words - declared) * 4);
  return input;
}
