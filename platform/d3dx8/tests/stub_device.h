// Do-nothing implementations of IDirect3D8, IDirect3DDevice8 and IDirect3DTexture8 (every
// method fails with E_NOTIMPL) for tests to derive fakes from, overriding what the code calls.
#pragma once

#include "d3d8.h"

// Supplies three reference-counted COM base classes whose methods do no work, so a fake overrides
// just the calls its test exercises. Calls that return an HRESULT report failure, calls that
// return another type give zero, apart from AddRef and Release, and void calls return at once.
// None of them writes through an out pointer, so a caller has to check the result before it reads
// what it passed in. An object starts with one reference owned by its creator, and the Release
// that takes the count to zero deletes it, so objects must come from new.
struct StubDirect3D : public IDirect3D8 {
  // Refuses every interface id, IUnknown included, leaving the out pointer as it was and the count
  // unchanged. A fake that answers such a request must store the pointer and add a reference for
  // the caller.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // Returns the count after the increment: 2 for the first call on a fresh object.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count goes into a local because `references` no longer exists once the object has been
    // deleted, yet the return value still needs it.
    const ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }
  STDMETHOD(RegisterSoftwareDevice)(void* pInitializeFunction) override { return E_NOTIMPL; }
  // Zero adapters means that a loop bounded by this count runs no turn. A fake that wants its
  // adapter found by enumeration has to override this along with the per-adapter queries.
  STDMETHOD_(UINT, GetAdapterCount)() override { return {}; }
  STDMETHOD(GetAdapterIdentifier)(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER8* pIdentifier) override { return E_NOTIMPL; }
  // With zero modes, a caller that counts first never gets as far as EnumAdapterModes.
  STDMETHOD_(UINT, GetAdapterModeCount)(UINT Adapter) override { return {}; }
  STDMETHOD(EnumAdapterModes)(UINT Adapter, UINT Mode, D3DDISPLAYMODE* pMode) override { return E_NOTIMPL; }
  STDMETHOD(GetAdapterDisplayMode)(UINT Adapter, D3DDISPLAYMODE* pMode) override { return E_NOTIMPL; }
  STDMETHOD(CheckDeviceType)(UINT Adapter, D3DDEVTYPE CheckType, D3DFORMAT DisplayFormat, D3DFORMAT BackBufferFormat, BOOL Windowed) override { return E_NOTIMPL; }
  // Code that tests with FAILED treats this as an unsupported format, but code that compares
  // against D3DERR_NOTAVAILABLE sees a different value and may take another path.
  STDMETHOD(CheckDeviceFormat)(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage, D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override { return E_NOTIMPL; }
  STDMETHOD(CheckDeviceMultiSampleType)(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType) override { return E_NOTIMPL; }
  STDMETHOD(CheckDepthStencilMatch)(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) override { return E_NOTIMPL; }
  // pCaps is not cleared, so a caller that ignores the result reads whatever its own structure
  // held before.
  STDMETHOD(GetDeviceCaps)(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS8* pCaps) override { return E_NOTIMPL; }
  STDMETHOD_(HMONITOR, GetAdapterMonitor)(UINT Adapter) override { return {}; }
  // The device pointer is left unset. An override can hand out a new StubDevice-derived object
  // without AddRef, because the initial count of one becomes the caller's reference.
  STDMETHOD(CreateDevice)(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DDevice8** ppReturnedDeviceInterface) override { return E_NOTIMPL; }
  // Virtual so that `delete this` in Release, which sees the object as a StubDirect3D, still runs
  // the destructor of the derived fake and frees its members.
  virtual ~StubDirect3D() = default;
  // Starts at one for the creator: AddRef gives 2, the next Release 1 and the one after that 0,
  // which deletes the object. The counter has no locking, so calls on one object must not overlap
  // between threads.
  ULONG references = 1;
};

// A device that remembers nothing: a value given to a Set method is dropped and the matching Get
// method fails instead of returning it. Tests that check state have to record it in their
// overrides.
struct StubDevice : public IDirect3DDevice8 {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  // The count belongs to this object alone. Releasing the device releases no Direct3D object,
  // texture or surface, so a derived fake that keeps such pointers must let go of them in its
  // destructor.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }
  // The failure is neither D3DERR_DEVICELOST nor D3DERR_DEVICENOTRESET, so code that branches on
  // those two codes takes neither branch, and a loop that waits for D3D_OK does not end. Override
  // this for code that polls the device.
  STDMETHOD(TestCooperativeLevel)() override { return E_NOTIMPL; }
  // Zero reads as no free texture memory, which matters to code that picks a texture size or
  // budget from it.
  STDMETHOD_(UINT, GetAvailableTextureMem)() override { return {}; }
  STDMETHOD(ResourceManagerDiscardBytes)(DWORD Bytes) override { return E_NOTIMPL; }
  // The stub has no parent to return. An override has to call AddRef on the object it gives out,
  // since the caller will release it.
  STDMETHOD(GetDirect3D)(IDirect3D8** ppD3D8) override { return E_NOTIMPL; }
  STDMETHOD(GetDeviceCaps)(D3DCAPS8* pCaps) override { return E_NOTIMPL; }
  STDMETHOD(GetDisplayMode)(D3DDISPLAYMODE* pMode) override { return E_NOTIMPL; }
  STDMETHOD(GetCreationParameters)(D3DDEVICE_CREATION_PARAMETERS* pParameters) override { return E_NOTIMPL; }
  STDMETHOD(SetCursorProperties)(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface8* pCursorBitmap) override { return E_NOTIMPL; }
  STDMETHOD_(void, SetCursorPosition)(int X, int Y, DWORD Flags) override {}
  STDMETHOD_(BOOL, ShowCursor)(BOOL bShow) override { return {}; }
  STDMETHOD(CreateAdditionalSwapChain)(D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain8** pSwapChain) override { return E_NOTIMPL; }
  // Fails without looking at the parameters, so code under test that recovers a lost device takes
  // its failure path.
  STDMETHOD(Reset)(D3DPRESENT_PARAMETERS* pPresentationParameters) override { return E_NOTIMPL; }
  STDMETHOD(Present)(CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride, CONST RGNDATA* pDirtyRegion) override { return E_NOTIMPL; }
  STDMETHOD(GetBackBuffer)(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) override { return E_NOTIMPL; }
  STDMETHOD(GetRasterStatus)(D3DRASTER_STATUS* pRasterStatus) override { return E_NOTIMPL; }
  STDMETHOD_(void, SetGammaRamp)(DWORD Flags, CONST D3DGAMMARAMP* pRamp) override {}
  // The void return hides the fact that pRamp was not filled, so a caller can't detect it.
  // Override this where the ramp's contents matter.
  STDMETHOD_(void, GetGammaRamp)(D3DGAMMARAMP* pRamp) override {}
  // The override point for texture loading tests. A fake can check the size, level count and
  // format it is asked for and return a StubTexture-derived object, whose first reference then
  // belongs to the caller.
  STDMETHOD(CreateTexture)(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8** ppTexture) override { return E_NOTIMPL; }
  STDMETHOD(CreateVolumeTexture)(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture8** ppVolumeTexture) override { return E_NOTIMPL; }
  STDMETHOD(CreateCubeTexture)(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture8** ppCubeTexture) override { return E_NOTIMPL; }
  STDMETHOD(CreateVertexBuffer)(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer8** ppVertexBuffer) override { return E_NOTIMPL; }
  STDMETHOD(CreateIndexBuffer)(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer8** ppIndexBuffer) override { return E_NOTIMPL; }
  STDMETHOD(CreateRenderTarget)(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, BOOL Lockable, IDirect3DSurface8** ppSurface) override { return E_NOTIMPL; }
  STDMETHOD(CreateDepthStencilSurface)(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, IDirect3DSurface8** ppSurface) override { return E_NOTIMPL; }
  // None of the three structs here is a surface, so an override that succeeds needs its own
  // IDirect3DSurface8 class to return.
  STDMETHOD(CreateImageSurface)(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) override { return E_NOTIMPL; }
  STDMETHOD(CopyRects)(IDirect3DSurface8* pSourceSurface, CONST RECT* pSourceRectsArray, UINT cRects, IDirect3DSurface8* pDestinationSurface, CONST POINT* pDestPointsArray) override { return E_NOTIMPL; }
  STDMETHOD(UpdateTexture)(IDirect3DBaseTexture8* pSourceTexture, IDirect3DBaseTexture8* pDestinationTexture) override { return E_NOTIMPL; }
  STDMETHOD(GetFrontBuffer)(IDirect3DSurface8* pDestSurface) override { return E_NOTIMPL; }
  STDMETHOD(SetRenderTarget)(IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil) override { return E_NOTIMPL; }
  STDMETHOD(GetRenderTarget)(IDirect3DSurface8** ppRenderTarget) override { return E_NOTIMPL; }
  STDMETHOD(GetDepthStencilSurface)(IDirect3DSurface8** ppZStencilSurface) override { return E_NOTIMPL; }
  // BeginScene and EndScene fail whether or not they are paired, because no scene flag is kept.
  // Code that skips drawing after a failed BeginScene draws nothing on this stub.
  STDMETHOD(BeginScene)() override { return E_NOTIMPL; }
  STDMETHOD(EndScene)() override { return E_NOTIMPL; }
  STDMETHOD(Clear)(DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override { return E_NOTIMPL; }
  STDMETHOD(SetTransform)(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override { return E_NOTIMPL; }
  // pMatrix keeps its old contents. Code that saves a transform, changes it and restores it would
  // put back its own uninitialised matrix if it ignored the failure.
  STDMETHOD(GetTransform)(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override { return E_NOTIMPL; }
  STDMETHOD(MultiplyTransform)(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override { return E_NOTIMPL; }
  STDMETHOD(SetViewport)(CONST D3DVIEWPORT8* pViewport) override { return E_NOTIMPL; }
  STDMETHOD(GetViewport)(D3DVIEWPORT8* pViewport) override { return E_NOTIMPL; }
  STDMETHOD(SetMaterial)(CONST D3DMATERIAL8* pMaterial) override { return E_NOTIMPL; }
  STDMETHOD(GetMaterial)(D3DMATERIAL8* pMaterial) override { return E_NOTIMPL; }
  STDMETHOD(SetLight)(DWORD Index, CONST D3DLIGHT8* pLight) override { return E_NOTIMPL; }
  STDMETHOD(GetLight)(DWORD Index, D3DLIGHT8* pLight) override { return E_NOTIMPL; }
  STDMETHOD(LightEnable)(DWORD Index, BOOL Enable) override { return E_NOTIMPL; }
  STDMETHOD(GetLightEnable)(DWORD Index, BOOL* pEnable) override { return E_NOTIMPL; }
  STDMETHOD(SetClipPlane)(DWORD Index, CONST float* pPlane) override { return E_NOTIMPL; }
  STDMETHOD(GetClipPlane)(DWORD Index, float* pPlane) override { return E_NOTIMPL; }
  // The value is lost and the call still fails, so a renderer that checks each result stops at its
  // first state change. A recording fake stores the State and Value pair and returns D3D_OK.
  STDMETHOD(SetRenderState)(D3DRENDERSTATETYPE State, DWORD Value) override { return E_NOTIMPL; }
  STDMETHOD(GetRenderState)(D3DRENDERSTATETYPE State, DWORD* pValue) override { return E_NOTIMPL; }
  STDMETHOD(BeginStateBlock)() override { return E_NOTIMPL; }
  STDMETHOD(EndStateBlock)(DWORD* pToken) override { return E_NOTIMPL; }
  STDMETHOD(ApplyStateBlock)(DWORD Token) override { return E_NOTIMPL; }
  STDMETHOD(CaptureStateBlock)(DWORD Token) override { return E_NOTIMPL; }
  STDMETHOD(DeleteStateBlock)(DWORD Token) override { return E_NOTIMPL; }
  STDMETHOD(CreateStateBlock)(D3DSTATEBLOCKTYPE Type, DWORD* pToken) override { return E_NOTIMPL; }
  STDMETHOD(SetClipStatus)(CONST D3DCLIPSTATUS8* pClipStatus) override { return E_NOTIMPL; }
  STDMETHOD(GetClipStatus)(D3DCLIPSTATUS8* pClipStatus) override { return E_NOTIMPL; }
  // ppTexture is not set to null. An override that returns a bound texture must add a reference,
  // because the caller releases what it receives.
  STDMETHOD(GetTexture)(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override { return E_NOTIMPL; }
  // Takes no reference to pTexture, so a StubTexture with count 1 still has count 1 after this
  // call. A fake that keeps the pointer has to add its own reference and drop it when the texture
  // is replaced.
  STDMETHOD(SetTexture)(DWORD Stage, IDirect3DBaseTexture8* pTexture) override { return E_NOTIMPL; }
  STDMETHOD(GetTextureStageState)(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override { return E_NOTIMPL; }
  STDMETHOD(SetTextureStageState)(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override { return E_NOTIMPL; }
  STDMETHOD(ValidateDevice)(DWORD* pNumPasses) override { return E_NOTIMPL; }
  STDMETHOD(GetInfo)(DWORD DevInfoID, void* pDevInfoStruct, DWORD DevInfoStructSize) override { return E_NOTIMPL; }
  STDMETHOD(SetPaletteEntries)(UINT PaletteNumber, CONST PALETTEENTRY* pEntries) override { return E_NOTIMPL; }
  STDMETHOD(GetPaletteEntries)(UINT PaletteNumber, PALETTEENTRY* pEntries) override { return E_NOTIMPL; }
  STDMETHOD(SetCurrentTexturePalette)(UINT PaletteNumber) override { return E_NOTIMPL; }
  STDMETHOD(GetCurrentTexturePalette)(UINT* PaletteNumber) override { return E_NOTIMPL; }
  // This and the other three draw calls fail without reading vertices or indices, so the pointers
  // given to the UP variants are not dereferenced here.
  STDMETHOD(DrawPrimitive)(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override { return E_NOTIMPL; }
  STDMETHOD(DrawIndexedPrimitive)(D3DPRIMITIVETYPE PrimitiveType, UINT minIndex, UINT NumVertices, UINT startIndex, UINT primCount) override { return E_NOTIMPL; }
  STDMETHOD(DrawPrimitiveUP)(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return E_NOTIMPL; }
  STDMETHOD(DrawIndexedPrimitiveUP)(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertexIndices, UINT PrimitiveCount, CONST void* pIndexData, D3DFORMAT IndexDataFormat, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return E_NOTIMPL; }
  STDMETHOD(ProcessVertices)(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer8* pDestBuffer, DWORD Flags) override { return E_NOTIMPL; }
  // No handle is written. An override should give out a distinct value for each shader if the test
  // later matches it in SetVertexShader or DeleteVertexShader.
  STDMETHOD(CreateVertexShader)(CONST DWORD* pDeclaration, CONST DWORD* pFunction, DWORD* pHandle, DWORD Usage) override { return E_NOTIMPL; }
  STDMETHOD(SetVertexShader)(DWORD Handle) override { return E_NOTIMPL; }
  STDMETHOD(GetVertexShader)(DWORD* pHandle) override { return E_NOTIMPL; }
  STDMETHOD(DeleteVertexShader)(DWORD Handle) override { return E_NOTIMPL; }
  STDMETHOD(SetVertexShaderConstant)(DWORD Register, CONST void* pConstantData, DWORD ConstantCount) override { return E_NOTIMPL; }
  STDMETHOD(GetVertexShaderConstant)(DWORD Register, void* pConstantData, DWORD ConstantCount) override { return E_NOTIMPL; }
  // pSizeOfData stays untouched, so the usual pair of calls, first for the size and then for the
  // data, fails at the first step.
  STDMETHOD(GetVertexShaderDeclaration)(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return E_NOTIMPL; }
  STDMETHOD(GetVertexShaderFunction)(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return E_NOTIMPL; }
  STDMETHOD(SetStreamSource)(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride) override { return E_NOTIMPL; }
  STDMETHOD(GetStreamSource)(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride) override { return E_NOTIMPL; }
  STDMETHOD(SetIndices)(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) override { return E_NOTIMPL; }
  STDMETHOD(GetIndices)(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) override { return E_NOTIMPL; }
  STDMETHOD(CreatePixelShader)(CONST DWORD* pFunction, DWORD* pHandle) override { return E_NOTIMPL; }
  STDMETHOD(SetPixelShader)(DWORD Handle) override { return E_NOTIMPL; }
  STDMETHOD(GetPixelShader)(DWORD* pHandle) override { return E_NOTIMPL; }
  STDMETHOD(DeletePixelShader)(DWORD Handle) override { return E_NOTIMPL; }
  STDMETHOD(SetPixelShaderConstant)(DWORD Register, CONST void* pConstantData, DWORD ConstantCount) override { return E_NOTIMPL; }
  STDMETHOD(GetPixelShaderConstant)(DWORD Register, void* pConstantData, DWORD ConstantCount) override { return E_NOTIMPL; }
  STDMETHOD(GetPixelShaderFunction)(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return E_NOTIMPL; }
  STDMETHOD(DrawRectPatch)(UINT Handle, CONST float* pNumSegs, CONST D3DRECTPATCH_INFO* pRectPatchInfo) override { return E_NOTIMPL; }
  STDMETHOD(DrawTriPatch)(UINT Handle, CONST float* pNumSegs, CONST D3DTRIPATCH_INFO* pTriPatchInfo) override { return E_NOTIMPL; }
  STDMETHOD(DeletePatch)(UINT Handle) override { return E_NOTIMPL; }
  // Lets the `delete this` in Release reach a derived device's destructor, where recorded states
  // and held references are cleaned up.
  virtual ~StubDevice() = default;
  // A test can read this public field to check that the code under test gave back its references:
  // a value of 1 means that only the creator's remains.
  ULONG references = 1;
};

// IDirect3DTexture8 inherits from the base texture interface, and that one from the resource
// interface, so this struct has to implement the methods of all three. It owns no pixel memory.
struct StubTexture : public IDirect3DTexture8 {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  // Works on the texture's own count; no device is told when the object goes away. A fake that
  // lends out lock memory it owns loses that memory here on the last Release.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }
  // A texture made from this stub doesn't know its device. An override has to add a reference to
  // the device it returns.
  STDMETHOD(GetDevice)(IDirect3DDevice8** ppDevice) override { return E_NOTIMPL; }
  STDMETHOD(SetPrivateData)(REFGUID refguid, CONST void* pData, DWORD SizeOfData, DWORD Flags) override { return E_NOTIMPL; }
  STDMETHOD(GetPrivateData)(REFGUID refguid, void* pData, DWORD* pSizeOfData) override { return E_NOTIMPL; }
  STDMETHOD(FreePrivateData)(REFGUID refguid) override { return E_NOTIMPL; }
  // The return value stands for the previous priority. It is zero here even after an earlier call
  // set something else, since nothing is stored.
  STDMETHOD_(DWORD, SetPriority)(DWORD PriorityNew) override { return {}; }
  STDMETHOD_(DWORD, GetPriority)() override { return {}; }
  STDMETHOD_(void, PreLoad)() override {}
  // Zero is not the value of D3DRTYPE_TEXTURE, so code that switches on the resource type won't
  // recognise this object as a texture until a fake overrides this.
  STDMETHOD_(D3DRESOURCETYPE, GetType)() override { return {}; }
  STDMETHOD_(DWORD, SetLOD)(DWORD LODNew) override { return {}; }
  STDMETHOD_(DWORD, GetLOD)() override { return {}; }
  // With zero levels, a loop that fills or walks the mip chain does nothing. A fake with pixel
  // data overrides this together with GetLevelDesc and LockRect so that the three agree.
  STDMETHOD_(DWORD, GetLevelCount)() override { return {}; }
  STDMETHOD(GetLevelDesc)(UINT Level, D3DSURFACE_DESC* pDesc) override { return E_NOTIMPL; }
  STDMETHOD(GetSurfaceLevel)(UINT Level, IDirect3DSurface8** ppSurfaceLevel) override { return E_NOTIMPL; }
  // pLockedRect gets no pitch and no pointer, so writing pixels after ignoring the failure would
  // go through an unset pointer. An override must supply memory that stays valid until UnlockRect,
  // with a pitch of at least one row of pixels in bytes.
  STDMETHOD(LockRect)(UINT Level, D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags) override { return E_NOTIMPL; }
  // Fails even though there is no lock to end; a fake that overrides LockRect normally overrides
  // this too.
  STDMETHOD(UnlockRect)(UINT Level) override { return E_NOTIMPL; }
  STDMETHOD(AddDirtyRect)(CONST RECT* pDirtyRect) override { return E_NOTIMPL; }
  // Needed for fakes that own pixel buffers: Release deletes through the StubTexture type, and the
  // virtual call reaches their destructor.
  virtual ~StubTexture() = default;
  // Holds the creator's reference from the start, so a fake CreateTexture that returns a new
  // object and also calls AddRef would leave one reference too many.
  ULONG references = 1;
};
