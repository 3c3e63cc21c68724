// libFuzzer target: any text as vs.1.1 source. What the assembler accepts must be a token stream
// the device's translator reads to its end (it may refuse it, never overrun it).
#include <stdlib.h>

#include <vector>

#include <d3d8.h>
#include <d3dx8.h>

#include "platform/d3d8/d3d8_shader_translate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  LPD3DXBUFFER constants = nullptr, code = nullptr, errors = nullptr;
  const HRESULT result = D3DXAssembleShader(bytes, UINT(size), 0, &constants, &code, &errors);
  if (SUCCEEDED(result)) {
    if (code == nullptr || code->GetBufferSize() % 4 != 0) abort();
    // Every input register as a float4 of stream 0, then the def constants, as the device
    // builds a declaration from the assembler's output.
    std::vector<DWORD> declaration = {D3DVSD_STREAM(0)};
    for (DWORD reg = 0; reg < 16; ++reg) declaration.push_back(D3DVSD_REG(reg, D3DVSDT_FLOAT4));
    if (constants != nullptr) {
      const auto* tokens = static_cast<const DWORD*>(constants->GetBufferPointer());
      declaration.insert(declaration.end(), tokens, tokens + constants->GetBufferSize() / 4);
    }
    declaration.push_back(D3DVSD_END());
    const auto* function = static_cast<const DWORD*>(code->GetBufferPointer());
    d3d8::TranslateVertexShader(declaration.data(), function, code->GetBufferSize() / 4);
  } else if (code != nullptr) {
    abort();
  }
  for (LPD3DXBUFFER buffer : {constants, code, errors}) {
    if (buffer != nullptr) buffer->Release();
  }
  return 0;
}
