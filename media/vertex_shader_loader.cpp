// Vertex shaders: vs.1.1 source from the media archive, assembled by D3DX and created on the
// device with one of the three stream-0 declarations of the program's vertex layouts.
#include "media/vertex_shader_loader.h"

#include <d3dx8.h>

#include <cstdlib>

#include "media/archive_reader.h"
#include "media/memory_archive.h"

const DWORD DeclTwoTex[] = {D3DVSD_STREAM(0),
                            D3DVSD_REG(0, D3DVSDT_FLOAT3),
                            D3DVSD_REG(3, D3DVSDT_FLOAT3),
                            D3DVSD_REG(5, D3DVSDT_D3DCOLOR),
                            D3DVSD_REG(7, D3DVSDT_FLOAT2),
                            D3DVSD_REG(8, D3DVSDT_FLOAT2),
                            D3DVSD_END()};

const DWORD DeclOneTex[] = {D3DVSD_STREAM(0),
                            D3DVSD_REG(0, D3DVSDT_FLOAT3),
                            D3DVSD_REG(3, D3DVSDT_FLOAT3),
                            D3DVSD_REG(5, D3DVSDT_D3DCOLOR),
                            D3DVSD_REG(7, D3DVSDT_FLOAT2),
                            D3DVSD_END()};

const DWORD DeclPosTex[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(7, D3DVSDT_FLOAT2),
                            D3DVSD_END()};

DWORD LoadVertexShader(IDirect3DDevice8* device, MemoryArchive& archive, const char* path,
                       const DWORD* declaration) {
  if (device == nullptr || path == nullptr || declaration == nullptr) return 0;
  uint8_t* source = nullptr;
  uint32_t size = 0;
  // The program's archives hold no encrypted entry: the empty password is their fixed one.
  if (!ExtractArchiveFile(&source, &size, path, &archive, nullptr)) return 0;
  LPD3DXBUFFER code = nullptr;
  HRESULT hr = D3DXAssembleShader(source, size, 0, nullptr, &code, nullptr);
  free(source);
  if (FAILED(hr) || code == nullptr) {
    if (code != nullptr) code->Release();
    return 0;
  }
  DWORD handle = 0;
  hr = device->CreateVertexShader(declaration, static_cast<const DWORD*>(code->GetBufferPointer()), &handle, 0);
  code->Release();
  return SUCCEEDED(hr) ? handle : 0;
}
