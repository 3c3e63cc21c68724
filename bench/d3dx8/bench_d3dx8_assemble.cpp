// Prints how long D3DXAssembleShader takes on vs.1.1 sources of many #define lines (each name
// defined, then used by one instruction), by the number of definitions, and the time per
// definition: flat when the assembler's definition table stays linear.
// Usage: bench_d3dx8_assemble [RUNS] (median of RUNS, default 5).
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "d3dx8.h"

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  printf("%10s %12s %12s %14s\n", "defines", "source_kb", "median_ms", "us_per_define");
  for (int count : {1000, 4000, 16000, 64000}) {
    std::string source = "vs.1.1\n";
    for (int i = 0; i < count; ++i) source += "#define NAME" + std::to_string(i) + " r" + std::to_string(i % 12) + "\n";
    source += "mov NAME" + std::to_string(count - 1) + ", v0\nmov oPos, v0\n";
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run) {
      LPD3DXBUFFER code = nullptr;
      const auto start = std::chrono::steady_clock::now();
      const HRESULT hr = D3DXAssembleShader(source.data(), UINT(source.size()), 0, nullptr, &code, nullptr);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      if (FAILED(hr)) {
        fprintf(stderr, "bench_d3dx8_assemble: the source of %d definitions does not assemble\n", count);
        return 1;
      }
      code->Release();
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    printf("%10d %12zu %12.2f %14.3f\n", count, source.size() / 1024, median, median * 1000 / count);
  }
  return 0;
}
