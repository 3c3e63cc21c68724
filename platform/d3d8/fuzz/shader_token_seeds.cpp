// Writes the translator's fuzz seeds: each vs.1.1 source file given, assembled, with a
// declaration of position, colour and two texture coordinates and its def constants.
// Usage: shader_token_seeds OUT_DIR FILE.vsh ...
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <d3dx8.h>

#include "shader_token_fuzz_input.h"

// Builds one seed per source file in the layout that SplitShaderTokens takes apart: a count byte,
// the declaration DWORDs, then the assembled function. Each pass assembles, completes the
// declaration, joins the parts in a string and writes it to OUT_DIR under the source's leaf name
// plus ".tokens". The first file that cannot be assembled or written ends the run with 1, and
// seeds already written stay.
int main(int argc, char** argv) {
  if (argc < 3) return 2;
  mkdir(argv[1], 0755);
  for (int i = 2; i < argc; ++i) {
    LPD3DXBUFFER constants = nullptr, code = nullptr;
    if (FAILED(D3DXAssembleShaderFromFileA(argv[i], 0, &constants, &code, nullptr))) {
      fprintf(stderr, "shader_token_seeds: %s does not assemble\n", argv[i]);
      return 1;
    }
    std::vector<uint32_t> declaration = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3),
                                         D3DVSD_REG(5, D3DVSDT_D3DCOLOR), D3DVSD_REG(7, D3DVSDT_FLOAT2),
                                         D3DVSD_REG(8, D3DVSDT_FLOAT2)};
    // The assembler returns def constants as declaration tokens, so they must go in before the end
    // token closes the list.
    if (constants != nullptr) {
      const auto* tokens = static_cast<const uint32_t*>(constants->GetBufferPointer());
      declaration.insert(declaration.end(), tokens, tokens + constants->GetBufferSize() / 4);
      constants->Release();
    }
    declaration.push_back(D3DVSD_END());
    // Without constants there are 5 tokens and the end, so the byte is 6 and the function starts
    // at offset 1 + 6 * 4 = 25.
    std::string bytes(1, char(declaration.size() < 255 ? declaration.size() : 255));
    bytes.append(reinterpret_cast<const char*>(declaration.data()), declaration.size() * 4);
    bytes.append(static_cast<const char*>(code->GetBufferPointer()), code->GetBufferSize());
    code->Release();
    const char* leaf = strrchr(argv[i], '/');
    const std::string out = std::string(argv[1]) + "/" + (leaf != nullptr ? leaf + 1 : argv[i]) + ".tokens";
    FILE* file = fopen(out.c_str(), "wb");
    if (file == nullptr || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return 1;
    fclose(file);
  }
  return 0;
}
