// A Direct3D 8 device for unit tests that records the state and draw calls the scene objects
// issue, so their render-state contracts can be checked without a GL context. Vertex buffers
// and index buffers it creates live in memory; a test can make their creation fail.
#pragma once

#include <d3d8.h>
#include <string.h>

#include <map>
#include <utility>
#include <vector>

// A vertex or index buffer whose bytes live in memory.
template <typename Interface, typename Desc, D3DRESOURCETYPE kType>
class MemoryBuffer final : public Interface {
 public:
  explicit MemoryBuffer(UINT length) : bytes(length) {}
  std::vector<BYTE> bytes;
  ULONG references = 1;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override {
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
  HRESULT STDMETHODCALLTYPE Lock(UINT, UINT, BYTE** data, DWORD) override {
    *data = bytes.data();
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE Unlock() override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetDesc(Desc*) override { return D3D_OK; }
};

using MemoryVertexBuffer = MemoryBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC, D3DRTYPE_VERTEXBUFFER>;
using MemoryIndexBuffer = MemoryBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC, D3DRTYPE_INDEXBUFFER>;

struct RecordedDraw {
  D3DPRIMITIVETYPE type;
  UINT count;                   // primitives
  DWORD shader;                 // vertex shader handle or FVF at the draw
  IDirect3DBaseTexture8* texture;  // stage 0
  IDirect3DVertexBuffer8* stream;  // stream 0
  std::map<D3DRENDERSTATETYPE, DWORD> states;  // render states at the draw
  std::map<std::pair<DWORD, D3DTEXTURESTAGESTATETYPE>, DWORD> stageStates;
};

class RecordingDevice : public IDirect3DDevice8 {
 public:
  std::map<D3DRENDERSTATETYPE, DWORD> states;
  std::map<std::pair<DWORD, D3DTEXTURESTAGESTATETYPE>, DWORD> stageStates;
  std::map<DWORD, IDirect3DBaseTexture8*> textures;
  std::vector<std::pair<DWORD, IDirect3DBaseTexture8*>> textureCalls;  // every SetTexture, in order
  std::map<D3DTRANSFORMSTATETYPE, D3DMATRIX> transforms;
  std::map<DWORD, bool> lights;
  float constants[96][4] = {};
  D3DMATERIAL8 material = {};
  DWORD shader = 0;
  IDirect3DVertexBuffer8* stream = nullptr;
  std::vector<RecordedDraw> draws;
  std::vector<MemoryVertexBuffer*> buffers;
  std::vector<MemoryIndexBuffer*> indexBuffers;
  bool refuseBuffers = false;

  ~RecordingDevice() {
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
    refuseBuffers = false;
  }
  DWORD State(D3DRENDERSTATETYPE s) const {
    auto it = states.find(s);
    return it == states.end() ? 0xDEADBEEF : it->second;
  }
  DWORD Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE s) const {
    auto it = stageStates.find({stage, s});
    return it == stageStates.end() ? 0xDEADBEEF : it->second;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE s, DWORD v) override {
    states[s] = v;
    return D3D_OK;
  }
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
    textureCalls.push_back({stage, t});
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE s, CONST D3DMATRIX* m) override {
    transforms[s] = *m;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE s, D3DMATRIX* m) override {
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
    lights[index] = enable != FALSE;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD handle) override {
    shader = handle;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetVertexShaderConstant(DWORD reg, CONST void* data, DWORD count) override {
    if (reg + count > 96) return D3DERR_INVALIDCALL;
    memcpy(constants[reg], data, count * 16);
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetStreamSource(UINT, IDirect3DVertexBuffer8* b, UINT) override {
    stream = b;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer8*, UINT) override { return D3D_OK; }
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
    if (refuseBuffers) return D3DERR_OUTOFVIDEOMEMORY;
    auto* b = new MemoryVertexBuffer(length);
    b->AddRef();
    buffers.push_back(b);
    *out = b;
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT length, DWORD, D3DFORMAT, D3DPOOL,
                                              IDirect3DIndexBuffer8** out) override {
    if (refuseBuffers) return D3DERR_OUTOFVIDEOMEMORY;
    auto* b = new MemoryIndexBuffer(length);
    b->AddRef();
    indexBuffers.push_back(b);
    *out = b;
    return D3D_OK;
  }

  // ---- Everything else does nothing ----
  HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override { return D3D_OK; }
  UINT STDMETHODCALLTYPE GetAvailableTextureMem() override { return 0; }
  HRESULT STDMETHODCALLTYPE ResourceManagerDiscardBytes(DWORD Bytes) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D8** ppD3D8) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS8* pCaps) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetDisplayMode(D3DDISPLAYMODE* pMode) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface8* pCursorBitmap) override { return D3D_OK; }
  void STDMETHODCALLTYPE SetCursorPosition(int X, int Y, DWORD Flags) override {}
  BOOL STDMETHODCALLTYPE ShowCursor(BOOL bShow) override { return FALSE; }
  HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain8** pSwapChain) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE Present(CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride, CONST RGNDATA* pDirtyRegion) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) override { return D3D_OK; }
  void STDMETHODCALLTYPE SetGammaRamp(DWORD Flags, CONST D3DGAMMARAMP* pRamp) override {}
  void STDMETHODCALLTYPE GetGammaRamp(D3DGAMMARAMP* pRamp) override {}
  HRESULT STDMETHODCALLTYPE CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8** ppTexture) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture8** ppVolumeTexture) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture8** ppCubeTexture) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, BOOL Lockable, IDirect3DSurface8** ppSurface) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, IDirect3DSurface8** ppSurface) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CopyRects(IDirect3DSurface8* pSourceSurface, CONST RECT* pSourceRectsArray, UINT cRects, IDirect3DSurface8* pDestinationSurface, CONST POINT* pDestPointsArray) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture8* pSourceTexture, IDirect3DBaseTexture8* pDestinationTexture) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetFrontBuffer(IDirect3DSurface8* pDestSurface) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetRenderTarget(IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetRenderTarget(IDirect3DSurface8** ppRenderTarget) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface8** ppZStencilSurface) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE BeginScene() override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE EndScene() override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE Clear(DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetViewport(CONST D3DVIEWPORT8* pViewport) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT8* pViewport) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetLight(DWORD Index, CONST D3DLIGHT8* pLight) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetLight(DWORD Index, D3DLIGHT8* pLight) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD Index, BOOL* pEnable) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD Index, CONST float* pPlane) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD Index, float* pPlane) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE BeginStateBlock() override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE EndStateBlock(DWORD* pToken) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE ApplyStateBlock(DWORD Token) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CaptureStateBlock(DWORD Token) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE DeleteStateBlock(DWORD Token) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE Type, DWORD* pToken) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetClipStatus(CONST D3DCLIPSTATUS8* pClipStatus) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS8* pClipStatus) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* pNumPasses) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD DevInfoID, void* pDevInfoStruct, DWORD DevInfoStructSize) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT PaletteNumber, CONST PALETTEENTRY* pEntries) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT PaletteNumber) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT* PaletteNumber) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertexIndices, UINT PrimitiveCount, CONST void* pIndexData, D3DFORMAT IndexDataFormat, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer8* pDestBuffer, DWORD Flags) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CreateVertexShader(CONST DWORD* pDeclaration, CONST DWORD* pFunction, DWORD* pHandle, DWORD Usage) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetVertexShader(DWORD* pHandle) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE DeleteVertexShader(DWORD Handle) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetVertexShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetVertexShaderDeclaration(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetVertexShaderFunction(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE CreatePixelShader(CONST DWORD* pFunction, DWORD* pHandle) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetPixelShader(DWORD Handle) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetPixelShader(DWORD* pHandle) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE DeletePixelShader(DWORD Handle) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstant(DWORD Register, CONST void* pConstantData, DWORD ConstantCount) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetPixelShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE GetPixelShaderFunction(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT Handle, CONST float* pNumSegs, CONST D3DRECTPATCH_INFO* pRectPatchInfo) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT Handle, CONST float* pNumSegs, CONST D3DTRIPATCH_INFO* pTriPatchInfo) override { return D3D_OK; }
  HRESULT STDMETHODCALLTYPE DeletePatch(UINT Handle) override { return D3D_OK; }

 private:
  void Record(D3DPRIMITIVETYPE type, UINT count) {
    auto t = textures.find(0);
    draws.push_back({type, count, shader, t == textures.end() ? nullptr : t->second, stream, states, stageStates});
  }
};
