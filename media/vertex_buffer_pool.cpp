// Vertex-buffer pool: managed-pool vertex and 16-bit index buffers by handle, their lock, fill
// and bind helpers, and the screen-space quad writer.
#include "media/vertex_buffer_pool.h"

#include <cstring>

// Keeps vertex and index buffers in two fixed arrays and uses the array position as the handle, so
// owners hold an integer rather than a COM pointer. InitPool supplies the device and must come
// before any creation. An owner then creates a buffer, writes it through a lock and unlock pair or
// a fill helper, and binds it before drawing. The created flag decides whether a handle can be
// locked or bound, so a failed or released buffer turns those calls into no-ops. ReleasePool
// empties the slots but keeps the counts, which leaves old handles ready for re-creation after
// another InitPool.
VertexBufferPool TheVertexBufferPool;

namespace {

// Allocates a new handle unless handle names a live entry; false when the table is full.
bool ClaimHandle(int32_t& handle, int& count, int capacity) {
  // With count 3, handle 2 is kept, while -1 or 7 becomes 3 and count rises to 4.
  if (handle >= 0 && handle < count) return true;
  if (count >= capacity) {
    // Resetting the handle keeps a stale number from matching a slot later.
    handle = -1;
    return false;
  }
  handle = count++;
  return true;
}

}  // namespace

UINT VertexStride(DWORD fvf) {
  // The whole FVF must match; one extra flag gives 0, which CreateVertexBuffer rejects.
  switch (fvf) {
    case kScreenVertexFvf: return sizeof(ScreenVertex);
    case kSceneVertexFvf: return sizeof(SceneVertex);
    case kSceneVertex2Fvf: return sizeof(SceneVertex2);
    default: return 0;
  }
}

void VertexBufferPool::InitPool(IDirect3DDevice8* dev, HWND owner) {
  if (dev == nullptr) return;
  device = dev;
  window = owner;
  // A snapshot that FillScreenQuad scales by. A viewport set on the device later has no effect
  // here until InitPool runs again.
  dev->GetViewport(&viewport);
  currentIndexBuffer = -1;
}

// The handle is claimed before the format and count are checked, so a rejected request still
// leaves the caller owning a slot and can be retried with the same handle.
HRESULT VertexBufferPool::CreateVertexBuffer(int32_t& handle, DWORD fvf, UINT count) {
  if (device == nullptr) return E_FAIL;
  if (!ClaimHandle(handle, vertexCount, kCapacity)) return E_OUTOFMEMORY;
  PooledVertexBuffer& entry = vertexBuffers[handle];
  // The old buffer goes before the new one is made: its contents are lost even if creation then
  // fails, and the owner must write the vertices again.
  if (entry.buffer != nullptr) entry.buffer->Release();
  entry.buffer = nullptr;
  entry.created = false;
  entry.fvf = fvf;
  entry.stride = VertexStride(fvf);
  if (entry.stride == 0 || count == 0) return E_INVALIDARG;
  // Four ScreenVertex entries take 4 × 28 = 112 bytes.
  HRESULT hr = device->CreateVertexBuffer(count * entry.stride, 0, fvf, D3DPOOL_MANAGED, &entry.buffer);
  if (FAILED(hr)) {
    entry.buffer = nullptr;
    return hr;
  }
  entry.created = true;
  return hr;
}

void* VertexBufferPool::LockVertexBuffer(int32_t handle) {
  if (handle < 0 || handle >= vertexCount || !vertexBuffers[handle].created) return nullptr;
  BYTE* data = nullptr;
  // Offset and size 0 lock the whole buffer. Each successful lock needs its unlock before the
  // buffer is drawn from.
  if (FAILED(vertexBuffers[handle].buffer->Lock(0, 0, &data, 0))) return nullptr;
  return data;
}

void VertexBufferPool::UnlockVertexBuffer(int32_t handle) {
  if (handle < 0 || handle >= vertexCount || !vertexBuffers[handle].created) return;
  vertexBuffers[handle].buffer->Unlock();
}

void VertexBufferPool::FillVertexBuffer(int32_t handle, const void* source, UINT byteCount) {
  void* target = LockVertexBuffer(handle);
  if (target == nullptr) return;
  D3DVERTEXBUFFER_DESC description = {};
  vertexBuffers[handle].buffer->GetDesc(&description);
  // The copy is cut to the buffer's real size: 200 bytes offered to a 112-byte buffer write 112. A
  // shorter source leaves the remaining bytes as they were.
  memcpy(target, source, byteCount < description.Size ? byteCount : description.Size);
  UnlockVertexBuffer(handle);
}

void VertexBufferPool::BindVertexBuffer(UINT stream, int32_t handle) {
  if (device == nullptr || handle < 0 || handle >= vertexCount || !vertexBuffers[handle].created) return;
  const PooledVertexBuffer& entry = vertexBuffers[handle];
  // In Direct3D 8 an FVF code passed here selects the fixed-function pipeline and replaces the
  // current vertex shader, so an owner drawing with its own shader must set it after this call.
  device->SetVertexShader(entry.fvf);
  device->SetStreamSource(stream, entry.buffer, entry.stride);
}

HRESULT VertexBufferPool::CreateIndexBuffer(int32_t& handle, UINT count) {
  if (device == nullptr) return E_FAIL;
  if (!ClaimHandle(handle, indexCount, kCapacity)) return E_OUTOFMEMORY;
  PooledIndexBuffer& entry = indexBuffers[handle];
  if (entry.buffer != nullptr) entry.buffer->Release();
  entry.buffer = nullptr;
  entry.created = false;
  if (count == 0) return E_INVALIDARG;
  // Indices are 16-bit, hence two bytes each: 6 indices for two triangles take 12 bytes.
  HRESULT hr = device->CreateIndexBuffer(count * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &entry.buffer);
  if (FAILED(hr)) {
    entry.buffer = nullptr;
    return hr;
  }
  entry.created = true;
  return hr;
}

uint16_t* VertexBufferPool::LockIndexBuffer(int32_t handle) {
  if (handle < 0 || handle >= indexCount || !indexBuffers[handle].created) return nullptr;
  BYTE* data = nullptr;
  if (FAILED(indexBuffers[handle].buffer->Lock(0, 0, &data, 0))) return nullptr;
  return reinterpret_cast<uint16_t*>(data);
}

void VertexBufferPool::UnlockIndexBuffer(int32_t handle) {
  if (handle < 0 || handle >= indexCount || !indexBuffers[handle].created) return;
  indexBuffers[handle].buffer->Unlock();
}

void VertexBufferPool::BindIndexBuffer(int32_t handle) {
  if (device == nullptr || handle < 0 || handle >= indexCount || !indexBuffers[handle].created) return;
  // The base vertex index is 0, so indices count from the start of the bound vertex buffer.
  device->SetIndices(indexBuffers[handle].buffer, 0);
  currentIndexBuffer = handle;
}

void VertexBufferPool::FillScreenQuad(int32_t handle, float x, float y, float w, float h, DWORD colour,
                                      float uLeft, float vTop, float uRight, float vBottom) {
  // The format check keeps the 28-byte layout from being written over vertices of another stride.
  // The buffer must hold at least four vertices.
  if (handle < 0 || handle >= vertexCount || vertexBuffers[handle].fvf != kScreenVertexFvf) return;
  auto* v = static_cast<ScreenVertex*>(LockVertexBuffer(handle));
  if (v == nullptr) return;
  const float X = static_cast<float>(viewport.X), Y = static_cast<float>(viewport.Y);
  const float W = static_cast<float>(viewport.Width), H = static_cast<float>(viewport.Height);
  // Fractions become pixels: in an 800 × 600 viewport at the origin, x 0.25 and w 0.5 give left
  // 200 and right 600, and y 0.5 and h 0.25 give top 300 and bottom 450.
  const float left = X + W * x, right = X + W * (x + w);
  const float top = Y + H * y, bottom = Y + H * (y + h);
  // A strip: bottom left, top left, bottom right, top right; z and rhw stay as first written.
  v[0].x = left, v[0].y = bottom, v[0].u = uLeft, v[0].v = vBottom;
  v[1].x = left, v[1].y = top, v[1].u = uLeft, v[1].v = vTop;
  v[2].x = right, v[2].y = bottom, v[2].u = uRight, v[2].v = vBottom;
  v[3].x = right, v[3].y = top, v[3].u = uRight, v[3].v = vTop;
  for (int i = 0; i < 4; ++i) v[i].colour = colour;
  UnlockVertexBuffer(handle);
}

void VertexBufferPool::ReleasePool() {
  for (int i = 0; i < vertexCount; ++i) {
    if (vertexBuffers[i].buffer != nullptr) vertexBuffers[i].buffer->Release();
    vertexBuffers[i].buffer = nullptr;
    // Clearing the flag with the pointer matters, because lock, unlock and bind test the flag and
    // then use the pointer unchecked.
    vertexBuffers[i].created = false;
  }
  for (int i = 0; i < indexCount; ++i) {
    if (indexBuffers[i].buffer != nullptr) indexBuffers[i].buffer->Release();
    indexBuffers[i].buffer = nullptr;
    indexBuffers[i].created = false;
  }
  // Without a device, creation returns E_FAIL and binds are skipped until InitPool runs again.
  device = nullptr;
  currentIndexBuffer = -1;
}

// These free functions pass straight through to the one pool, so handles work the same by either
// route.
void InitPool(IDirect3DDevice8* device, HWND window) { TheVertexBufferPool.InitPool(device, window); }
HRESULT CreateVertexBuffer(int32_t& handle, DWORD fvf, UINT count) {
  return TheVertexBufferPool.CreateVertexBuffer(handle, fvf, count);
}
void* LockVertexBuffer(int32_t handle) { return TheVertexBufferPool.LockVertexBuffer(handle); }
void UnlockVertexBuffer(int32_t handle) { TheVertexBufferPool.UnlockVertexBuffer(handle); }
void FillVertexBuffer(int32_t handle, const void* source, UINT byteCount) {
  TheVertexBufferPool.FillVertexBuffer(handle, source, byteCount);
}
void BindVertexBuffer(UINT stream, int32_t handle) { TheVertexBufferPool.BindVertexBuffer(stream, handle); }
HRESULT CreateIndexBuffer(int32_t& handle, UINT count) { return TheVertexBufferPool.CreateIndexBuffer(handle, count); }
uint16_t* LockIndexBuffer(int32_t handle) { return TheVertexBufferPool.LockIndexBuffer(handle); }
void UnlockIndexBuffer(int32_t handle) { TheVertexBufferPool.UnlockIndexBuffer(handle); }
void BindIndexBuffer(int32_t handle) { TheVertexBufferPool.BindIndexBuffer(handle); }
void FillScreenQuad(int32_t handle, float x, float y, float w, float h, DWORD colour, float uLeft, float vTop,
                    float uRight, float vBottom) {
  TheVertexBufferPool.FillScreenQuad(handle, x, y, w, h, colour, uLeft, vTop, uRight, vBottom);
}
void ReleasePool() { TheVertexBufferPool.ReleasePool(); }
