// Vertex-buffer pool: program-wide tables of managed-pool vertex buffers and 16-bit index buffers
// addressed by int32 handles (-1 = not created yet), with the three vertex layouts the program uses
// and the screen-space quad writer of the overlays and fades.
#pragma once

#include <d3d8.h>
#include <stdint.h>
#include <windows.h>

// Pre-transformed vertex, FVF 0x144 (XYZRHW | DIFFUSE | TEX1), 28 bytes.
struct ScreenVertex {
  float x, y, z, rhw;
  DWORD colour;
  float u, v;
};
// FVF 0x152 (XYZ | NORMAL | DIFFUSE | TEX1), 36 bytes.
struct SceneVertex {
  float x, y, z;
  float nx, ny, nz;
  DWORD colour;
  float u, v;
};
// FVF 0x252 (XYZ | NORMAL | DIFFUSE | TEX2), 44 bytes.
struct SceneVertex2 {
  float x, y, z;
  float nx, ny, nz;
  DWORD colour;
  float u0, v0, u1, v1;
};
static_assert(sizeof(ScreenVertex) == 28 && sizeof(SceneVertex) == 36 && sizeof(SceneVertex2) == 44);

constexpr DWORD kScreenVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kSceneVertexFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kSceneVertex2Fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2;

struct PooledVertexBuffer {
  DWORD fvf;
  UINT stride;
  IDirect3DVertexBuffer8* buffer;
  bool created;
};

struct PooledIndexBuffer {
  IDirect3DIndexBuffer8* buffer;
  bool created;
};

class VertexBufferPool {
 public:
  static constexpr int kCapacity = 10000;

  void InitPool(IDirect3DDevice8* device, HWND window);
  // Allocates a handle when it is -1 (or otherwise not a live handle), else re-creates that
  // buffer. Returns the device's result; a refused buffer leaves the handle allocated but not
  // created, and locks and binds of it are skipped. A full table returns E_OUTOFMEMORY, handle -1.
  HRESULT CreateVertexBuffer(int32_t& handle, DWORD fvf, UINT count);
  void* LockVertexBuffer(int32_t handle);  // NULL when the handle has no buffer
  void UnlockVertexBuffer(int32_t handle);
  void FillVertexBuffer(int32_t handle, const void* source, UINT byteCount);
  void BindVertexBuffer(UINT stream, int32_t handle);
  HRESULT CreateIndexBuffer(int32_t& handle, UINT count);
  uint16_t* LockIndexBuffer(int32_t handle);
  void UnlockIndexBuffer(int32_t handle);
  void BindIndexBuffer(int32_t handle);
  // x, y, w, h in viewport fractions; rewrites position, colour and uv of the handle's 4
  // ScreenVertex strip and keeps z and rhw as the owner first wrote them.
  void FillScreenQuad(int32_t handle, float x, float y, float w, float h, DWORD colour, float uLeft,
                      float vTop, float uRight, float vBottom);
  // Releases every buffer (handles and formats stay); the shell calls it before releasing the
  // device, whose last references the buffers would otherwise keep.
  void ReleasePool();

  int vertexCount = 0;
  PooledVertexBuffer vertexBuffers[kCapacity] = {};
  int indexCount = 0;
  PooledIndexBuffer indexBuffers[kCapacity] = {};
  HWND window = nullptr;
  IDirect3DDevice8* device = nullptr;
  D3DVIEWPORT8 viewport = {};
  int32_t currentIndexBuffer = -1;
};

// Bytes per vertex of one of the three layouts; 0 for any other FVF.
UINT VertexStride(DWORD fvf);

extern VertexBufferPool TheVertexBufferPool;

void InitPool(IDirect3DDevice8* device, HWND window);
HRESULT CreateVertexBuffer(int32_t& handle, DWORD fvf, UINT vertexCount);
void* LockVertexBuffer(int32_t handle);
void UnlockVertexBuffer(int32_t handle);
void FillVertexBuffer(int32_t handle, const void* source, UINT byteCount);
void BindVertexBuffer(UINT stream, int32_t handle);
HRESULT CreateIndexBuffer(int32_t& handle, UINT indexCount);
uint16_t* LockIndexBuffer(int32_t handle);
void UnlockIndexBuffer(int32_t handle);
void BindIndexBuffer(int32_t handle);
void FillScreenQuad(int32_t handle, float x, float y, float w, float h, DWORD colour, float uLeft,
                    float vTop, float uRight, float vBottom);
void ReleasePool();
