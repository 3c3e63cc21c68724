// Whole-file reads for D3DXAssembleShaderFromFileA and D3DXCreateTextureFromFile(Ex)A, which
// then work on the bytes exactly as their in-memory forms do.
#include "d3dx8_file.h"

#include <stdio.h>

#include "d3dx8core.h"
#include "d3dx8tex.h"

namespace d3dx8 {

// Reads a named file into a vector and passes the bytes to the in-memory D3DX function, whose
// result comes back unchanged. The entry points clear their main output before anything can fail,
// so a failed read leaves it NULL. The vector lives until the in-memory call returns.
bool ReadWholeFile(const char* path, std::vector<char>* bytes) {
  bytes->clear();
  if (!path) return false;
  FILE* file = fopen(path, "rb");
  if (!file) return false;
  char chunk[65536];
  size_t n = 0;
  while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must be
  // asked before fclose.
  const bool ok = !ferror(file);
  fclose(file);
  // Bytes read before the error are dropped, so no caller sees part of a file.
  if (!ok) bytes->clear();
  return ok;
}

}  // namespace d3dx8

HRESULT WINAPI D3DXAssembleShaderFromFileA(LPCSTR pSrcFile, DWORD Flags, LPD3DXBUFFER* ppConstants,
                                           LPD3DXBUFFER* ppCompiledShader, LPD3DXBUFFER* ppCompilationErrors) {
  if (ppCompiledShader) *ppCompiledShader = nullptr;
  std::vector<char> source;
  if (!ppCompiledShader) return D3DERR_INVALIDCALL;
  // An empty file counts as read and goes to the assembler with size 0; the texture path below
  // refuses one.
  if (!d3dx8::ReadWholeFile(pSrcFile, &source)) return D3DXERR_INVALIDDATA;
  return D3DXAssembleShader(source.data(), UINT(source.size()), Flags, ppConstants, ppCompiledShader,
                            ppCompilationErrors);
}

HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE8 pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                            UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                            DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                            D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                            LPDIRECT3DTEXTURE8* ppTexture) {
  if (ppTexture) *ppTexture = nullptr;
  if (!pDevice || !ppTexture) return D3DERR_INVALIDCALL;
  std::vector<char> bytes;
  if (!d3dx8::ReadWholeFile(pSrcFile, &bytes) || bytes.empty()) return D3DXERR_INVALIDDATA;
  return D3DXCreateTextureFromFileInMemoryEx(pDevice, bytes.data(), UINT(bytes.size()), Width, Height, MipLevels,
                                             Usage, Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo, pPalette,
                                             ppTexture);
}

HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE8 pDevice, LPCSTR pSrcFile, LPDIRECT3DTEXTURE8* ppTexture) {
  // Usage 0, an unknown format and colour key 0 go along with the D3DX defaults; neither image
  // info nor palette is returned.
  return D3DXCreateTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}
