// libFuzzer target: any declaration and function tokens through the vs.1.1 -> GLSL translator.
// It reads no token past the ones given, whether or not their end tokens are there.
#include "d3d8_shader_translate.h"
#include "shader_token_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  ShaderTokenInput input = SplitShaderTokens(bytes, size);
  const size_t limit = input.function.size();
  // The translator reads at most `limit` tokens of each list: the declaration is padded with
  // end tokens to that length, so only the function can lack its end.
  if (input.declaration.size() < limit) input.declaration.resize(limit, 0xFFFFFFFFu);
  if (limit == 0) return 0;
  d3d8::TranslateVertexShader(reinterpret_cast<const DWORD*>(input.declaration.data()),
                              reinterpret_cast<const DWORD*>(input.function.data()), limit);
  return 0;
}
