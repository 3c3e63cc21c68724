// The null Direct3D 8 objects tests extend: IDirect3D8, IDirect3DDevice8 and IDirect3DTexture8
// whose every method does nothing and returns `result` (E_NOTIMPL unless the fake says
// otherwise; a recording fake that lets everything pass sets D3D_OK). A fake overrides only
// what the code under test calls and the test observes.
#pragma once

#include "d3d8.h"

// The reference count every null object keeps, and the result its methods give.
template <class Interface>
struct NullObject : public Interface {
  // Ignores `result`: the query fails even in a fake that sets D3D_OK, since success would tell
  // the caller that an interface pointer was stored. Nothing is written through the out parameter,
  // so a caller has to go by the return code.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The count is a plain integer without atomic access, so references to one object must not be
  // taken and released from several threads at once.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  // Dropping the last reference deletes the object, so a fake whose count may reach zero has to
  // come from `new`. One on the stack or inside another object must keep its first reference:
  // AddRef takes the count from 1 to 2, a matching Release brings it back to 1, and nothing is
  // deleted.
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because `references` is gone once the object has deleted
    // itself, and the return value is still needed then.
    const ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }
  // Release deletes through this base type, so the destructor has to be virtual for a derived
  // fake's own destructor to run and its members to be freed.
  virtual ~NullObject() = default;
  // Starts at 1, the reference held by whoever creates the object, as COM expects; a single
  // Release without an AddRef before it therefore destroys the object.
  ULONG references = 1;
  // One value per object, not per method: it is read at each call, so changing it changes what the
  // methods that are not overridden return from then on. Being a base member, it is set in a
  // fake's constructor body or from outside, not in the fake's initializer list.
  HRESULT result = E_NOTIMPL;
};

// Methods declared with STDMETHOD return an HRESULT and so can pass on `result`; those declared
// with STDMETHOD_ have another return type and give its zero value whatever `result` is.
// `override` on each makes the compiler reject a signature that differs from the interface in
// d3d8.h.
struct NullDirect3D : public NullObject<IDirect3D8> {
  STDMETHOD(RegisterSoftwareDevice)(void* pInitializeFunction) override { return result; }
  // Zero adapters even when `result` is D3D_OK, so code that loops over the adapters never enters
  // its loop unless a fake overrides this.
  STDMETHOD_(UINT, GetAdapterCount)() override { return {}; }
  STDMETHOD(GetAdapterIdentifier)(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER8* pIdentifier) override { return result; }
  // With zero modes a loop bounded by this count never reaches EnumAdapterModes.
  STDMETHOD_(UINT, GetAdapterModeCount)(UINT Adapter) override { return {}; }
  STDMETHOD(EnumAdapterModes)(UINT Adapter, UINT Mode, D3DDISPLAYMODE* pMode) override { return result; }
  STDMETHOD(GetAdapterDisplayMode)(UINT Adapter, D3DDISPLAYMODE* pMode) override { return result; }
  // The answer does not depend on the arguments: with E_NOTIMPL this check and the format,
  // multisample and depth-stencil checks below all refuse, and with D3D_OK they accept every
  // combination. A test of fallback between formats needs its own override.
  STDMETHOD(CheckDeviceType)(UINT Adapter, D3DDEVTYPE CheckType, D3DFORMAT DisplayFormat, D3DFORMAT BackBufferFormat, BOOL Windowed) override { return result; }
  STDMETHOD(CheckDeviceFormat)(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage, D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override { return result; }
  STDMETHOD(CheckDeviceMultiSampleType)(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType) override { return result; }
  STDMETHOD(CheckDepthStencilMatch)(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) override { return result; }
  // The caps structure is left as the caller passed it, also when `result` is D3D_OK; code that
  // reads caps after success sees its own earlier contents.
  STDMETHOD(GetDeviceCaps)(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS8* pCaps) override { return result; }
  STDMETHOD_(HMONITOR, GetAdapterMonitor)(UINT Adapter) override { return {}; }
  // Stores no device pointer, so with `result` at D3D_OK a caller would see success and still hold
  // its old pointer. A fake used to create a device has to override this and hand one out.
  STDMETHOD(CreateDevice)(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DDevice8** ppReturnedDeviceInterface) override { return result; }
};

// Holds no device state beyond the base's count and result: what a Set method receives is dropped,
// and the matching Get method does not write it back. A fake that needs a value to survive between
// calls has to store it itself.
struct NullDevice : public NullObject<IDirect3DDevice8> {
  // The default E_NOTIMPL is a failure but neither D3DERR_DEVICELOST nor D3DERR_DEVICENOTRESET, so
  // a test of device loss has to return those codes itself.
  STDMETHOD(TestCooperativeLevel)() override { return result; }
  STDMETHOD_(UINT, GetAvailableTextureMem)() override { return {}; }
  STDMETHOD(ResourceManagerDiscardBytes)(DWORD Bytes) override { return result; }
  // Neither stores a pointer nor adds a reference, so after this call there is nothing for the
  // caller to release.
  STDMETHOD(GetDirect3D)(IDirect3D8** ppD3D8) override { return result; }
  STDMETHOD(GetDeviceCaps)(D3DCAPS8* pCaps) override { return result; }
  STDMETHOD(GetDisplayMode)(D3DDISPLAYMODE* pMode) override { return result; }
  STDMETHOD(GetCreationParameters)(D3DDEVICE_CREATION_PARAMETERS* pParameters) override { return result; }
  STDMETHOD(SetCursorProperties)(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface8* pCursorBitmap) override { return result; }
  STDMETHOD_(void, SetCursorPosition)(UINT X, UINT Y, DWORD Flags) override {}
  // Direct3D returns the previous visibility here; this one reports FALSE each time, even after a
  // call that showed the cursor.
  STDMETHOD_(BOOL, ShowCursor)(BOOL bShow) override { return {}; }
  STDMETHOD(CreateAdditionalSwapChain)(D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain8** pSwapChain) override { return result; }
  STDMETHOD(Reset)(D3DPRESENT_PARAMETERS* pPresentationParameters) override { return result; }
  STDMETHOD(Present)(CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride, CONST RGNDATA* pDirtyRegion) override { return result; }
  STDMETHOD(GetBackBuffer)(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) override { return result; }
  STDMETHOD(GetRasterStatus)(D3DRASTER_STATUS* pRasterStatus) override { return result; }
  STDMETHOD_(void, SetGammaRamp)(DWORD Flags, CONST D3DGAMMARAMP* pRamp) override {}
  // Returns void, so the caller gets no sign that the ramp was not filled in; it reads back
  // whatever its buffer held before.
  STDMETHOD_(void, GetGammaRamp)(D3DGAMMARAMP* pRamp) override {}
  // As with the other Create methods below, no object is made and the out pointer stays as it was.
  // A fake that sets `result` to D3D_OK must override those its code under test uses, or the code
  // goes on with a pointer that was never set.
  STDMETHOD(CreateTexture)(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8** ppTexture) override { return result; }
  STDMETHOD(CreateVolumeTexture)(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture8** ppVolumeTexture) override { return result; }
  STDMETHOD(CreateCubeTexture)(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture8** ppCubeTexture) override { return result; }
  STDMETHOD(CreateVertexBuffer)(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer8** ppVertexBuffer) override { return result; }
  STDMETHOD(CreateIndexBuffer)(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer8** ppIndexBuffer) override { return result; }
  STDMETHOD(CreateRenderTarget)(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, BOOL Lockable, IDirect3DSurface8** ppSurface) override { return result; }
  STDMETHOD(CreateDepthStencilSurface)(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, IDirect3DSurface8** ppSurface) override { return result; }
  STDMETHOD(CreateImageSurface)(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) override { return result; }
  STDMETHOD(CopyRects)(IDirect3DSurface8* pSourceSurface, CONST RECT* pSourceRectsArray, UINT cRects, IDirect3DSurface8* pDestinationSurface, CONST POINT* pDestPointsArray) override { return result; }
  STDMETHOD(UpdateTexture)(IDirect3DBaseTexture8* pSourceTexture, IDirect3DBaseTexture8* pDestinationTexture) override { return result; }
  STDMETHOD(GetFrontBuffer)(IDirect3DSurface8* pDestSurface) override { return result; }
  STDMETHOD(SetRenderTarget)(IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil) override { return result; }
  STDMETHOD(GetRenderTarget)(IDirect3DSurface8** ppRenderTarget) override { return result; }
  STDMETHOD(GetDepthStencilSurface)(IDirect3DSurface8** ppZStencilSurface) override { return result; }
  // Scene calls are not paired or counted: BeginScene twice in a row, or EndScene alone, gives the
  // same `result`. A test of the pairing has to record the calls.
  STDMETHOD(BeginScene)() override { return result; }
  STDMETHOD(EndScene)() override { return result; }
  STDMETHOD(Clear)(DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override { return result; }
  STDMETHOD(SetTransform)(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override { return result; }
  STDMETHOD(GetTransform)(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override { return result; }
  STDMETHOD(MultiplyTransform)(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override { return result; }
  STDMETHOD(SetViewport)(CONST D3DVIEWPORT8* pViewport) override { return result; }
  STDMETHOD(GetViewport)(D3DVIEWPORT8* pViewport) override { return result; }
  STDMETHOD(SetMaterial)(CONST D3DMATERIAL8* pMaterial) override { return result; }
  STDMETHOD(GetMaterial)(D3DMATERIAL8* pMaterial) override { return result; }
  STDMETHOD(SetLight)(DWORD Index, CONST D3DLIGHT8* pLight) override { return result; }
  STDMETHOD(GetLight)(DWORD Index, D3DLIGHT8* pLight) override { return result; }
  STDMETHOD(LightEnable)(DWORD Index, BOOL Enable) override { return result; }
  STDMETHOD(GetLightEnable)(DWORD Index, BOOL* pEnable) override { return result; }
  STDMETHOD(SetClipPlane)(DWORD Index, CONST float* pPlane) override { return result; }
  STDMETHOD(GetClipPlane)(DWORD Index, float* pPlane) override { return result; }
  STDMETHOD(SetRenderState)(D3DRENDERSTATETYPE State, DWORD Value) override { return result; }
  STDMETHOD(GetRenderState)(D3DRENDERSTATETYPE State, DWORD* pValue) override { return result; }
  STDMETHOD(BeginStateBlock)() override { return result; }
  // The token is not written, so a caller that applies or deletes the block afterwards passes on
  // whatever its variable held.
  STDMETHOD(EndStateBlock)(DWORD* pToken) override { return result; }
  STDMETHOD(ApplyStateBlock)(DWORD Token) override { return result; }
  STDMETHOD(CaptureStateBlock)(DWORD Token) override { return result; }
  STDMETHOD(DeleteStateBlock)(DWORD Token) override { return result; }
  STDMETHOD(CreateStateBlock)(D3DSTATEBLOCKTYPE Type, DWORD* pToken) override { return result; }
  STDMETHOD(SetClipStatus)(CONST D3DCLIPSTATUS8* pClipStatus) override { return result; }
  STDMETHOD(GetClipStatus)(D3DCLIPSTATUS8* pClipStatus) override { return result; }
  STDMETHOD(GetTexture)(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override { return result; }
  // Takes no reference on the texture, unlike a real device, so binding leaves a fake texture's
  // count unchanged and does not keep it alive.
  STDMETHOD(SetTexture)(DWORD Stage, IDirect3DBaseTexture8* pTexture) override { return result; }
  STDMETHOD(GetTextureStageState)(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override { return result; }
  STDMETHOD(SetTextureStageState)(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override { return result; }
  STDMETHOD(ValidateDevice)(DWORD* pNumPasses) override { return result; }
  STDMETHOD(GetInfo)(DWORD DevInfoID, void* pDevInfoStruct, DWORD DevInfoStructSize) override { return result; }
  STDMETHOD(SetPaletteEntries)(UINT PaletteNumber, CONST PALETTEENTRY* pEntries) override { return result; }
  STDMETHOD(GetPaletteEntries)(UINT PaletteNumber, PALETTEENTRY* pEntries) override { return result; }
  STDMETHOD(SetCurrentTexturePalette)(UINT PaletteNumber) override { return result; }
  STDMETHOD(GetCurrentTexturePalette)(UINT* PaletteNumber) override { return result; }
  STDMETHOD(DrawPrimitive)(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override { return result; }
  STDMETHOD(DrawIndexedPrimitive)(D3DPRIMITIVETYPE PrimitiveType, UINT minIndex, UINT NumVertices, UINT startIndex, UINT primCount) override { return result; }
  // The vertex data is not read. The caller may reuse its memory as soon as the call returns, so a
  // recording fake has to copy the vertices during the call instead of keeping the pointer.
  STDMETHOD(DrawPrimitiveUP)(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return result; }
  STDMETHOD(DrawIndexedPrimitiveUP)(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertexIndices, UINT PrimitiveCount, CONST void* pIndexData, D3DFORMAT IndexDataFormat, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return result; }
  STDMETHOD(ProcessVertices)(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer8* pDestBuffer, DWORD Flags) override { return result; }
  // No handle is written; under D3D_OK a fake has to supply one if the code under test later
  // selects or deletes the shader by it.
  STDMETHOD(CreateVertexShader)(CONST DWORD* pDeclaration, CONST DWORD* pFunction, DWORD* pHandle, DWORD Usage) override { return result; }
  STDMETHOD(SetVertexShader)(DWORD Handle) override { return result; }
  STDMETHOD(GetVertexShader)(DWORD* pHandle) override { return result; }
  STDMETHOD(DeleteVertexShader)(DWORD Handle) override { return result; }
  STDMETHOD(SetVertexShaderConstant)(DWORD Register, CONST void* pConstantData, DWORD ConstantCount) override { return result; }
  STDMETHOD(GetVertexShaderConstant)(DWORD Register, void* pConstantData, DWORD ConstantCount) override { return result; }
  STDMETHOD(GetVertexShaderDeclaration)(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return result; }
  STDMETHOD(GetVertexShaderFunction)(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return result; }
  // Like SetTexture, this takes no reference on the buffer it is given, and neither does
  // SetIndices below.
  STDMETHOD(SetStreamSource)(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride) override { return result; }
  STDMETHOD(GetStreamSource)(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride) override { return result; }
  // In Direct3D 8 the base vertex index is set here and not passed to DrawIndexedPrimitive, so a
  // fake that works out which vertices a draw uses has to remember it from this call.
  STDMETHOD(SetIndices)(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) override { return result; }
  STDMETHOD(GetIndices)(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) override { return result; }
  STDMETHOD(CreatePixelShader)(CONST DWORD* pFunction, DWORD* pHandle) override { return result; }
  STDMETHOD(SetPixelShader)(DWORD Handle) override { return result; }
  STDMETHOD(GetPixelShader)(DWORD* pHandle) override { return result; }
  STDMETHOD(DeletePixelShader)(DWORD Handle) override { return result; }
  STDMETHOD(SetPixelShaderConstant)(DWORD Register, CONST void* pConstantData, DWORD ConstantCount) override { return result; }
  STDMETHOD(GetPixelShaderConstant)(DWORD Register, void* pConstantData, DWORD ConstantCount) override { return result; }
  STDMETHOD(GetPixelShaderFunction)(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return result; }
  STDMETHOD(DrawRectPatch)(UINT Handle, CONST float* pNumSegs, CONST D3DRECTPATCH_INFO* pRectPatchInfo) override { return result; }
  STDMETHOD(DrawTriPatch)(UINT Handle, CONST float* pNumSegs, CONST D3DTRIPATCH_INFO* pTriPatchInfo) override { return result; }
  STDMETHOD(DeletePatch)(UINT Handle) override { return result; }
};

// Has no levels, pixels or owning device; only the count and `result` from the base. A fake that
// is to be filled or inspected has to bring its own memory and description.
struct NullTexture : public NullObject<IDirect3DTexture8> {
  STDMETHOD(GetDevice)(IDirect3DDevice8** ppDevice) override { return result; }
  STDMETHOD(SetPrivateData)(REFGUID refguid, CONST void* pData, DWORD SizeOfData, DWORD Flags) override { return result; }
  STDMETHOD(GetPrivateData)(REFGUID refguid, void* pData, DWORD* pSizeOfData) override { return result; }
  STDMETHOD(FreePrivateData)(REFGUID refguid) override { return result; }
  STDMETHOD_(DWORD, SetPriority)(DWORD PriorityNew) override { return {}; }
  STDMETHOD_(DWORD, GetPriority)() override { return {}; }
  STDMETHOD_(void, PreLoad)() override {}
  // The zero value is none of the named resource types, which start at 1 with D3DRTYPE_SURFACE, so
  // code that branches on the type will not take this for a texture.
  STDMETHOD_(D3DRESOURCETYPE, GetType)() override { return {}; }
  STDMETHOD_(DWORD, SetLOD)(DWORD LODNew) override { return {}; }
  STDMETHOD_(DWORD, GetLOD)() override { return {}; }
  // Zero levels, where a real texture has at least one: a loop over the mip levels does nothing,
  // and `count - 1` wraps around because DWORD is unsigned.
  STDMETHOD_(DWORD, GetLevelCount)() override { return {}; }
  STDMETHOD(GetLevelDesc)(UINT Level, D3DSURFACE_DESC* pDesc) override { return result; }
  STDMETHOD(GetSurfaceLevel)(UINT Level, IDirect3DSurface8** ppSurfaceLevel) override { return result; }
  // Sets neither pBits nor Pitch. If `result` is D3D_OK, the caller would write through whatever
  // pointer its structure held, so a fake that lets locking succeed must override this and point
  // to memory it owns.
  STDMETHOD(LockRect)(UINT Level, D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags) override { return result; }
  STDMETHOD(UnlockRect)(UINT Level) override { return result; }
  STDMETHOD(AddDirtyRect)(CONST RECT* pDirtyRect) override { return result; }
};
