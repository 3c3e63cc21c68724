// A null device for unit tests that records the state and draw calls the scene objects
// issue, so their render-state contracts can be checked without a GL context. Vertex buffers
// and index buffers it creates live in memory; a test can make their creation fail.
#pragma once

#include <d3d8.h>
#include <string.h>

#include <map>
#include <utility>
#include <vector>

#include "tests/support/null_device.h"

// A vertex or index buffer whose bytes live in memory.
template <typename Interface, typename Desc, D3DRESOURCETYPE kType>
class MemoryBuffer final : public Interface {
 public:
  // The bytes start as zeros, so a test can tell what was written from what was not.
  explicit MemoryBuffer(UINT length) : bytes(length) {}
  std::vector<BYTE> bytes;
  // The first reference belongs to whoever creates the buffer; the device adds its own on top.
  ULONG references = 1;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first because the member is gone once the object deletes itself.
    ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, CONST void*, DWORD, DWORD) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, void*, DWORD*) override { return D3DERR_NOTFOUND; }
  HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID) override { return D3D_OK; }
  DWORD STDMETHODCALLTYPE SetPriority(DWORD) override { return 0; }
  DWORD STDMETHODCALLTYPE GetPriority() override { return 0; }
  void STDMETHODCALLTYPE PreLoad() override {}
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return kType; }
  // Offset, size and flags are ignored: the pointer is to the first byte of the whole buffer. It
  // stays valid as long as the vector is not resized.
  HRESULT STDMETHODCALLTYPE Lock(UINT, UINT, BYTE** data, DWORD) override {
    *data = bytes.data();
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE Unlock() override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetDesc(Desc*) override { return D3D_OK; }
};

using MemoryVertexBuffer = MemoryBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC, D3DRTYPE_VERTEXBUFFER>;
using MemoryIndexBuffer = MemoryBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC, D3DRTYPE_INDEXBUFFER>;

// A snapshot taken at the draw. The state maps are copies, so later state changes do not alter it;
// the texture and buffer pointers hold no reference.
struct RecordedDraw {
  D3DPRIMITIVETYPE type;
  UINT count;                   // primitives
  DWORD shader;                 // vertex shader handle or FVF at the draw
  IDirect3DBaseTexture8* texture;  // stage 0
  IDirect3DVertexBuffer8* stream;  // stream 0
  std::map<D3DRENDERSTATETYPE, DWORD> states;  // render states at the draw
  std::map<std::pair<DWORD, D3DTEXTURESTAGESTATETYPE>, DWORD> stageStates;
};

// Setters store the latest value in the maps and fields below, and each draw call copies the
// current state into draws. A test therefore checks either the state left at the end or the state
// a particular draw ran with.
class RecordingDevice : public NullDevice {
 public:
  RecordingDevice() { result = D3D_OK; }  // what it does not record passes
  using NullDevice::Reset;
  std::map<D3DRENDERSTATETYPE, DWORD> states;
  std::map<std::pair<DWORD, D3DTEXTURESTAGESTATETYPE>, DWORD> stageStates;
  std::map<DWORD, IDirect3DBaseTexture8*> textures;
  std::vector<std::pair<DWORD, IDirect3DBaseTexture8*>> textureCalls;  // every SetTexture, in order
  std::map<D3DTRANSFORMSTATETYPE, D3DMATRIX> transforms;
  std::map<DWORD, bool> lights;
  // One row per shader constant register, four floats each.
  float constants[96][4] = {};
  D3DMATERIAL8 material = {};
  DWORD shader = 0;
  IDirect3DVertexBuffer8* stream = nullptr;
  std::vector<RecordedDraw> draws;
  // The device holds a reference to each buffer it created, so a test can still read the bytes
  // after the owner has released it.
  std::vector<MemoryVertexBuffer*> buffers;
  std::vector<MemoryIndexBuffer*> indexBuffers;
  bool refuseBuffers = false;

  ~RecordingDevice() {
    // Gives up only the device's own reference; a buffer that still has an owner lives on.
    for (MemoryVertexBuffer* b : buffers) b->Release();
    for (MemoryIndexBuffer* b : indexBuffers) b->Release();
  }
  // Forgets what was recorded; the buffers stay alive for their owners.
  void Reset() {
    states.clear();
    stageStates.clear();
    textures.clear();
    textureCalls.clear();
    transforms.clear();
    lights.clear();
    memset(constants, 0, sizeof constants);
    material = {};
    shader = 0;
    stream = nullptr;
    draws.clear();
    // Reset also lets creation succeed again, so a test that wants refusals must set the flag
    // after it.
    refuseBuffers = false;
  }
  DWORD State(D3DRENDERSTATETYPE s) const {
    auto it = states.find(s);
    // The marker stands for a state that was not set, which a plain 0 could not show, since 0 is a
    // common value such as FALSE.
    return it == states.end() ? 0xDEADBEEF : it->second;
  }
  DWORD Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE s) const {
    auto it = stageStates.find({stage, s});
    return it == stageStates.end() ? 0xDEADBEEF : it->second;
  }

  // The count is fixed, so a Release by the code under test does not destroy the device; its
  // lifetime is that of the object the test holds.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
    states[s] = v;
    return D3D_OK;
  }
  // Reading a state that was not set returns 0 and also enters it in the map, so State then gives
  // 0 for it instead of the marker.
  HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE s, DWORD* v) override {
    *v = states[s];
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE s, DWORD v) override {
    stageStates[{stage, s}] = v;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, IDirect3DBaseTexture8* t) override {
    textures[stage] = t;
    // The map above keeps only the current texture of a stage. This list also shows repeated binds
    // and unbinding with null.
    textureCalls.push_back({stage, t});
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE s, CONST D3DMATRIX* m) override {
    transforms[s] = *m;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE s, D3DMATRIX* m) override {
    // A transform that was not set reads as the identity, and asking for it adds no entry to the
    // map.
    auto it = transforms.find(s);
    if (it != transforms.end()) {
      *m = it->second;
    } else {
      memset(m, 0, sizeof *m);
      m->_11 = m->_22 = m->_33 = m->_44 = 1;
    }
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMaterial(CONST D3DMATERIAL8* m) override {
    material = *m;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL8* m) override {
    *m = material;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE LightEnable(DWORD index, BOOL enable) override {
    // BOOL is an integer, so any non-zero value counts as on.
    lights[index] = enable != FALSE;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD handle) override {
    shader = handle;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstant(DWORD reg, CONST void* data, DWORD count) override {
    // The whole range must fit: register 92 with 4 constants ends at 96 and passes, while 93 with
    // 4 is refused and nothing is copied.
    if (reg + count > 96) return D3DERR_INVALIDCALL;
    // A register is four floats, 16 bytes. The rows lie next to each other, so one copy can fill
    // several.
    memcpy(constants[reg], data, count * 16);
    return D3D_OK;
  }
  // The stream number is not looked at: the buffer bound last is the one a draw records.
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT, IDirect3DVertexBuffer8* b, UINT) override {
    stream = b;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer8*, UINT) override { return D3D_OK; }
  // Only the type and primitive count are kept; the start vertex is dropped.
  HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT, UINT count) override {
    Record(type, count);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT, UINT, UINT, UINT count) override {
    Record(type, count);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD, DWORD, D3DPOOL,
                                               IDirect3DVertexBuffer8** out) override {
    // A refusal leaves the caller's pointer untouched and adds nothing to the list.
    if (refuseBuffers) return D3DERR_OUTOFVIDEOMEMORY;
    auto* b = new MemoryVertexBuffer(length);
    // The count is now 2: one reference for the caller, one for the device's list. The caller's
    // final Release therefore leaves the bytes readable.
    b->AddRef();
    buffers.push_back(b);
    *out = b;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT length, DWORD, D3DFORMAT, D3DPOOL,
                                              IDirect3DIndexBuffer8** out) override {
    if (refuseBuffers) return D3DERR_OUTOFVIDEOMEMORY;
    auto* b = new MemoryIndexBuffer(length);
    // The same two references as for a vertex buffer; the destructor releases the device's one.
    b->AddRef();
    indexBuffers.push_back(b);
    *out = b;
    return D3D_OK;
  }

 private:
  void Record(D3DPRIMITIVETYPE type, UINT count) {
    // Uses find rather than indexing so that a draw without a texture records null and adds no
    // entry for stage 0.
    auto t = textures.find(0);
    draws.push_back({type, count, shader, t == textures.end() ? nullptr : t->second, stream, states, stageStates});
  }
};
