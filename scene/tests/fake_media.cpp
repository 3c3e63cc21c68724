// Test double of the media services the scene objects call, for tests that run without a
// device: pool buffers live in memory, textures and shaders are never created.
#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "media/texture_manager.h"
#include "media/vertex_buffer_pool.h"
#include "media/vertex_shader_loader.h"
#include "scene/tests/fake_media.h"

namespace {

// Keeps the pool's buffers in two tables of vectors, where a handle is the position in its table.
// Creation appends or resizes an entry, locking returns a pointer into it, and unlocking and
// binding a buffer do nothing. Texture references carry just a name, and their bindings are
// logged. The tables and controls are globals, so they last from one test to the next.
std::vector<std::vector<uint8_t>> vertexBuffers;
std::vector<std::vector<uint16_t>> indexBuffers;

template <typename T>
HRESULT Create(std::vector<std::vector<T>>* table, int32_t& handle, size_t count) {
  // The refusal comes before the handle is touched, so the caller keeps its old handle and
  // contents.
  if (FakePoolRefuses) return E_OUTOFMEMORY;
  // A handle already in the table is reused and its contents are zeroed at the new size. With two
  // entries, a handle of -1 becomes 2.
  if (handle < 0 || handle >= static_cast<int32_t>(table->size())) {
    handle = static_cast<int32_t>(table->size());
    table->emplace_back();
  }
  (*table)[handle].assign(count, 0);
  return S_OK;
}

}  // namespace

bool FakePoolRefuses = false;
std::vector<std::pair<DWORD, int32_t>> FakeBoundTextures;

std::vector<uint8_t>* FakeVertexBuffer(int32_t handle) {
  // The pointer is to the table's own entry, so a creation that grows the table can invalidate it.
  return handle >= 0 && handle < static_cast<int32_t>(vertexBuffers.size()) ? &vertexBuffers[handle] : nullptr;
}

HRESULT CreateVertexBuffer(int32_t& handle, DWORD fvf, UINT vertexCount) {
  // The size is in bytes: 4 vertices of kSceneVertex2Fvf take 4 * 44 = 176. An unlisted format has
  // stride 0 and gives an empty buffer, which locks as null.
  return Create(&vertexBuffers, handle, static_cast<size_t>(vertexCount) * VertexStride(fvf));
}
void* LockVertexBuffer(int32_t handle) {
  std::vector<uint8_t>* b = FakeVertexBuffer(handle);
  return b != nullptr && !b->empty() ? b->data() : nullptr;
}
void UnlockVertexBuffer(int32_t) {}
void BindVertexBuffer(UINT, int32_t) {}
HRESULT CreateIndexBuffer(int32_t& handle, UINT indexCount) { return Create(&indexBuffers, handle, indexCount); }
uint16_t* LockIndexBuffer(int32_t handle) {
  return handle >= 0 && handle < static_cast<int32_t>(indexBuffers.size()) ? indexBuffers[handle].data() : nullptr;
}
void UnlockIndexBuffer(int32_t) {}
void BindIndexBuffer(int32_t) {}
UINT VertexStride(DWORD fvf) {
  switch (fvf) {
    case kScreenVertexFvf: return 28;
    case kSceneVertexFvf: return 36;
    case kSceneVertex2Fvf: return 44;
    default: return 0;
  }
}

TextureRef LoadTexture(const void*, UINT, const char* name, const char*) {
  TextureRef ref;
  snprintf(ref.name, sizeof ref.name, "%s", name);
  return ref;
}
void BindTexture(DWORD stage, const TextureRef& ref) { FakeBoundTextures.push_back({stage, ref.index}); }

const DWORD DeclTwoTex[] = {0};
const DWORD DeclOneTex[] = {0};
const DWORD DeclPosTex[] = {0};
DWORD LoadVertexShader(IDirect3DDevice8*, MemoryArchive&, const char*, const DWORD*) { return 0; }
