// Direct3D 8: the entry point, result codes and the COM-style interfaces with every method in
// its vtable slot, as the Direct3D 8 interface declares them.
#pragma once

#include "windows.h"
#include "unknwn.h"
#include "d3d8types.h"
#include "d3d8caps.h"

// Declares the binary contract between a program and a Direct3D 8 implementation. Control starts
// at Direct3DCreate8, whose object creates a device, and the device in turn creates textures,
// buffers and surfaces; all of them are reference counted through IUnknown. Callers reach the
// methods by position in a table of function pointers, so adding, removing or reordering a
// declaration breaks programs built against the old layout. Most methods report through an
// HRESULT, using the codes at the end, and return objects through out pointers. The version number
// here is the value a program passes to Direct3DCreate8.
#define D3D_SDK_VERSION 220

// GDI records that only appear in signatures here; wingdi.h may give their full definitions.
struct _RGNDATA;
// The type stays incomplete until its full definition is seen, which is enough for the pointer in
// Present. Repeating an identical typedef is legal in C++, so a later header may declare it again.
typedef struct _RGNDATA RGNDATA;
struct tagPALETTEENTRY;
typedef struct tagPALETTEENTRY PALETTEENTRY;

// The interfaces refer to one another before their bodies appear; CreateDevice, for one, takes an
// IDirect3DDevice8 pointer. These declarations make such pointers possible in any order.
struct IDirect3D8;
struct IDirect3DDevice8;
struct IDirect3DResource8;
struct IDirect3DBaseTexture8;
struct IDirect3DTexture8;
struct IDirect3DVolumeTexture8;
struct IDirect3DCubeTexture8;
struct IDirect3DVertexBuffer8;
struct IDirect3DIndexBuffer8;
struct IDirect3DSurface8;
// Volumes, volume textures, cube textures and swap chains get no body in this header. Pointers to
// them can be passed through the signatures, but calling a method on one needs a full definition.
struct IDirect3DVolume8;
struct IDirect3DSwapChain8;

// The LP and P spellings name the same pointer type, so they can be mixed freely and add no
// reference counting of their own.
typedef struct IDirect3D8* LPDIRECT3D8;
typedef struct IDirect3D8* PDIRECT3D8;
typedef struct IDirect3DDevice8* LPDIRECT3DDEVICE8;
typedef struct IDirect3DDevice8* PDIRECT3DDEVICE8;
typedef struct IDirect3DResource8* LPDIRECT3DRESOURCE8;
typedef struct IDirect3DBaseTexture8* LPDIRECT3DBASETEXTURE8;
typedef struct IDirect3DTexture8* LPDIRECT3DTEXTURE8;
typedef struct IDirect3DTexture8* PDIRECT3DTEXTURE8;
typedef struct IDirect3DVolumeTexture8* LPDIRECT3DVOLUMETEXTURE8;
typedef struct IDirect3DCubeTexture8* LPDIRECT3DCUBETEXTURE8;
typedef struct IDirect3DVertexBuffer8* LPDIRECT3DVERTEXBUFFER8;
typedef struct IDirect3DVertexBuffer8* PDIRECT3DVERTEXBUFFER8;
typedef struct IDirect3DIndexBuffer8* LPDIRECT3DINDEXBUFFER8;
typedef struct IDirect3DIndexBuffer8* PDIRECT3DINDEXBUFFER8;
typedef struct IDirect3DSurface8* LPDIRECT3DSURFACE8;
typedef struct IDirect3DSurface8* PDIRECT3DSURFACE8;
typedef struct IDirect3DVolume8* LPDIRECT3DVOLUME8;
typedef struct IDirect3DSwapChain8* LPDIRECT3DSWAPCHAIN8;

// ---- Entry point ------------------------------------------------------------------------------

IDirect3D8* WINAPI Direct3DCreate8(UINT SDKVersion);

// ---- IDirect3D8 -------------------------------------------------------------------------------

#define D3DADAPTER_DEFAULT 0
// Goes in the Flags of GetAdapterIdentifier and skips the driver certification lookup, which can
// be slow.
#define D3DENUM_NO_WHQL_LEVEL 0x00000002L

// The D3DCREATE values are single bits for the BehaviorFlags of CreateDevice and combine with OR:
// hardware vertex processing on a pure device is 0x40 | 0x10 = 0x50. Without this bit the runtime
// may switch the calling thread's FPU to single precision, which affects the program's own double
// arithmetic.
#define D3DCREATE_FPU_PRESERVE 0x00000002L
// Asks the device to guard its calls with a lock. Without it, the program itself must keep calls
// from different threads apart.
#define D3DCREATE_MULTITHREADED 0x00000004L
#define D3DCREATE_PUREDEVICE 0x00000010L
// Exactly one of the software, hardware and mixed vertex processing bits has to be given; a pure
// device goes with the hardware one.
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040L
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080L

// A flag for SetPrivateData: the data is then an IUnknown pointer that the resource references and
// later releases, not a block of bytes to copy.
#define D3DSPD_IUNKNOWN 0x00000001L
#define D3DCURRENT_DISPLAY_MODE 0x00EFFFFFL

// The three IUnknown methods fill slots 0 to 2, so the methods below take slots 3 to 15 in the
// order written. In C++, THIS and THIS_ expand to nothing and PURE makes each method pure virtual.
DECLARE_INTERFACE_(IDirect3D8, IUnknown) {
  STDMETHOD(RegisterSoftwareDevice)(THIS_ void* pInitializeFunction) PURE;
  STDMETHOD_(UINT, GetAdapterCount)(THIS) PURE;
  STDMETHOD(GetAdapterIdentifier)(THIS_ UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER8* pIdentifier) PURE;
  // Gives the exclusive upper bound for the Mode argument of EnumAdapterModes: with a count of 20,
  // the valid modes are 0 to 19.
  STDMETHOD_(UINT, GetAdapterModeCount)(THIS_ UINT Adapter) PURE;
  STDMETHOD(EnumAdapterModes)(THIS_ UINT Adapter, UINT Mode, D3DDISPLAYMODE* pMode) PURE;
  STDMETHOD(GetAdapterDisplayMode)(THIS_ UINT Adapter, D3DDISPLAYMODE* pMode) PURE;
  STDMETHOD(CheckDeviceType)(THIS_ UINT Adapter, D3DDEVTYPE CheckType, D3DFORMAT DisplayFormat,
                             D3DFORMAT BackBufferFormat, BOOL Windowed) PURE;
  // The answer holds for one combination of usage and resource type. A format accepted as a plain
  // texture may still be refused as a render target, so each use needs its own query.
  STDMETHOD(CheckDeviceFormat)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                               D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) PURE;
  STDMETHOD(CheckDeviceMultiSampleType)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat,
                                        BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType) PURE;
  STDMETHOD(CheckDepthStencilMatch)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                    D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) PURE;
  STDMETHOD(GetDeviceCaps)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS8* pCaps) PURE;
  STDMETHOD_(HMONITOR, GetAdapterMonitor)(THIS_ UINT Adapter) PURE;
  // The last slot, 15. The parameters are not const because the runtime may write to them, for
  // instance to fill in a back buffer size left at zero in windowed mode. The device comes back
  // with one reference that the caller must release.
  STDMETHOD(CreateDevice)(THIS_ UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                          D3DPRESENT_PARAMETERS* pPresentationParameters,
                          IDirect3DDevice8** ppReturnedDeviceInterface) PURE;
};

// ---- IDirect3DDevice8 -------------------------------------------------------------------------

DECLARE_INTERFACE_(IDirect3DDevice8, IUnknown) {
  // Device methods start at slot 3, after IUnknown. A program polls this one after a loss:
  // D3DERR_DEVICELOST means wait, and D3DERR_DEVICENOTRESET means that Reset can now be tried.
  STDMETHOD(TestCooperativeLevel)(THIS) PURE;
  STDMETHOD_(UINT, GetAvailableTextureMem)(THIS) PURE;
  STDMETHOD(ResourceManagerDiscardBytes)(THIS_ DWORD Bytes) PURE;
  // Adds a reference to the object it returns, so each successful call needs its own Release.
  STDMETHOD(GetDirect3D)(THIS_ IDirect3D8** ppD3D8) PURE;
  STDMETHOD(GetDeviceCaps)(THIS_ D3DCAPS8* pCaps) PURE;
  STDMETHOD(GetDisplayMode)(THIS_ D3DDISPLAYMODE* pMode) PURE;
  STDMETHOD(GetCreationParameters)(THIS_ D3DDEVICE_CREATION_PARAMETERS* pParameters) PURE;
  STDMETHOD(SetCursorProperties)(THIS_ UINT XHotSpot, UINT YHotSpot, IDirect3DSurface8* pCursorBitmap) PURE;
  STDMETHOD_(void, SetCursorPosition)(THIS_ UINT XScreenSpace, UINT YScreenSpace, DWORD Flags) PURE;
  STDMETHOD_(BOOL, ShowCursor)(THIS_ BOOL bShow) PURE;
  STDMETHOD(CreateAdditionalSwapChain)(THIS_ D3DPRESENT_PARAMETERS* pPresentationParameters,
                                       IDirect3DSwapChain8** pSwapChain) PURE;
  // Resources in the default pool must be released before this call, or it fails. Managed ones
  // survive and need no reloading by the program.
  STDMETHOD(Reset)(THIS_ D3DPRESENT_PARAMETERS* pPresentationParameters) PURE;
  STDMETHOD(Present)(THIS_ CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride,
                     CONST RGNDATA* pDirtyRegion) PURE;
  // Returns a referenced surface. Holding on to it blocks a later Reset, because the back buffers
  // have to be recreated.
  STDMETHOD(GetBackBuffer)(THIS_ UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) PURE;
  STDMETHOD(GetRasterStatus)(THIS_ D3DRASTER_STATUS* pRasterStatus) PURE;
  STDMETHOD_(void, SetGammaRamp)(THIS_ DWORD Flags, CONST D3DGAMMARAMP* pRamp) PURE;
  STDMETHOD_(void, GetGammaRamp)(THIS_ D3DGAMMARAMP* pRamp) PURE;
  // A Levels value of 0 asks for the full mip chain down to 1x1: a 256x256 texture gets 9 levels,
  // from 256 through 128, 64 and so on to 1.
  STDMETHOD(CreateTexture)(THIS_ UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                           IDirect3DTexture8** ppTexture) PURE;
  STDMETHOD(CreateVolumeTexture)(THIS_ UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage,
                                 D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture8** ppVolumeTexture) PURE;
  STDMETHOD(CreateCubeTexture)(THIS_ UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                               IDirect3DCubeTexture8** ppCubeTexture) PURE;
  // Length is in bytes, not vertices: 100 vertices of 32 bytes need 3200.
  STDMETHOD(CreateVertexBuffer)(THIS_ UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                IDirect3DVertexBuffer8** ppVertexBuffer) PURE;
  // Format selects 16-bit or 32-bit indices, while Length again counts bytes, so 300 indices of 16
  // bits need 600.
  STDMETHOD(CreateIndexBuffer)(THIS_ UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                               IDirect3DIndexBuffer8** ppIndexBuffer) PURE;
  STDMETHOD(CreateRenderTarget)(THIS_ UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                BOOL Lockable, IDirect3DSurface8** ppSurface) PURE;
  STDMETHOD(CreateDepthStencilSurface)(THIS_ UINT Width, UINT Height, D3DFORMAT Format,
                                       D3DMULTISAMPLE_TYPE MultiSample, IDirect3DSurface8** ppSurface) PURE;
  STDMETHOD(CreateImageSurface)(THIS_ UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) PURE;
  // Copies without stretching or format conversion, so both surfaces must share a format. A null
  // rectangle array with cRects 0 copies the whole surface.
  STDMETHOD(CopyRects)(THIS_ IDirect3DSurface8* pSourceSurface, CONST RECT* pSourceRectsArray, UINT cRects,
                       IDirect3DSurface8* pDestinationSurface, CONST POINT* pDestPointsArray) PURE;
  STDMETHOD(UpdateTexture)(THIS_ IDirect3DBaseTexture8* pSourceTexture,
                           IDirect3DBaseTexture8* pDestinationTexture) PURE;
  STDMETHOD(GetFrontBuffer)(THIS_ IDirect3DSurface8* pDestSurface) PURE;
  STDMETHOD(SetRenderTarget)(THIS_ IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil) PURE;
  STDMETHOD(GetRenderTarget)(THIS_ IDirect3DSurface8** ppRenderTarget) PURE;
  STDMETHOD(GetDepthStencilSurface)(THIS_ IDirect3DSurface8** ppZStencilSurface) PURE;
  // Drawing belongs between BeginScene and EndScene. Scenes don't nest, so each successful begin
  // needs its end before the next one.
  STDMETHOD(BeginScene)(THIS) PURE;
  STDMETHOD(EndScene)(THIS) PURE;
  // Count 0 with null pRects clears the whole viewport. Flags choose among colour, depth and
  // stencil, and the values for buffers not chosen are ignored.
  STDMETHOD(Clear)(THIS_ DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                   DWORD Stencil) PURE;
  STDMETHOD(SetTransform)(THIS_ D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) PURE;
  STDMETHOD(GetTransform)(THIS_ D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) PURE;
  // Combines the given matrix with the one already set for State, so repeated calls accumulate,
  // unlike SetTransform, which replaces it.
  STDMETHOD(MultiplyTransform)(THIS_ D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) PURE;
  STDMETHOD(SetViewport)(THIS_ CONST D3DVIEWPORT8* pViewport) PURE;
  STDMETHOD(GetViewport)(THIS_ D3DVIEWPORT8* pViewport) PURE;
  STDMETHOD(SetMaterial)(THIS_ CONST D3DMATERIAL8* pMaterial) PURE;
  STDMETHOD(GetMaterial)(THIS_ D3DMATERIAL8* pMaterial) PURE;
  STDMETHOD(SetLight)(THIS_ DWORD Index, CONST D3DLIGHT8* pLight) PURE;
  STDMETHOD(GetLight)(THIS_ DWORD Index, D3DLIGHT8* pLight) PURE;
  STDMETHOD(LightEnable)(THIS_ DWORD Index, BOOL Enable) PURE;
  STDMETHOD(GetLightEnable)(THIS_ DWORD Index, BOOL* pEnable) PURE;
  STDMETHOD(SetClipPlane)(THIS_ DWORD Index, CONST float* pPlane) PURE;
  STDMETHOD(GetClipPlane)(THIS_ DWORD Index, float* pPlane) PURE;
  STDMETHOD(SetRenderState)(THIS_ D3DRENDERSTATETYPE State, DWORD Value) PURE;
  STDMETHOD(GetRenderState)(THIS_ D3DRENDERSTATETYPE State, DWORD* pValue) PURE;
  // State calls made from here to EndStateBlock are recorded instead of applied. EndStateBlock
  // returns the token, which the program later applies and finally deletes.
  STDMETHOD(BeginStateBlock)(THIS) PURE;
  STDMETHOD(EndStateBlock)(THIS_ DWORD* pToken) PURE;
  STDMETHOD(ApplyStateBlock)(THIS_ DWORD Token) PURE;
  STDMETHOD(CaptureStateBlock)(THIS_ DWORD Token) PURE;
  STDMETHOD(DeleteStateBlock)(THIS_ DWORD Token) PURE;
  STDMETHOD(CreateStateBlock)(THIS_ D3DSTATEBLOCKTYPE Type, DWORD* pToken) PURE;
  STDMETHOD(SetClipStatus)(THIS_ CONST D3DCLIPSTATUS8* pClipStatus) PURE;
  STDMETHOD(GetClipStatus)(THIS_ D3DCLIPSTATUS8* pClipStatus) PURE;
  STDMETHOD(GetTexture)(THIS_ DWORD Stage, IDirect3DBaseTexture8** ppTexture) PURE;
  // The device holds a reference to a bound texture, so it outlives the program's own Release
  // until the stage gets another texture or null.
  STDMETHOD(SetTexture)(THIS_ DWORD Stage, IDirect3DBaseTexture8* pTexture) PURE;
  STDMETHOD(GetTextureStageState)(THIS_ DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) PURE;
  STDMETHOD(SetTextureStageState)(THIS_ DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) PURE;
  STDMETHOD(ValidateDevice)(THIS_ DWORD* pNumPasses) PURE;
  STDMETHOD(GetInfo)(THIS_ DWORD DevInfoID, void* pDevInfoStruct, DWORD DevInfoStructSize) PURE;
  STDMETHOD(SetPaletteEntries)(THIS_ UINT PaletteNumber, CONST PALETTEENTRY* pEntries) PURE;
  STDMETHOD(GetPaletteEntries)(THIS_ UINT PaletteNumber, PALETTEENTRY* pEntries) PURE;
  STDMETHOD(SetCurrentTexturePalette)(THIS_ UINT PaletteNumber) PURE;
  STDMETHOD(GetCurrentTexturePalette)(THIS_ UINT* PaletteNumber) PURE;
  // Counts primitives, not vertices: two triangles read 6 vertices as a list but 4 as a strip.
  STDMETHOD(DrawPrimitive)(THIS_ D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) PURE;
  // There is no base vertex argument here; the offset comes from SetIndices. With a
  // BaseVertexIndex of 100, an index of 5 fetches vertex 105.
  STDMETHOD(DrawIndexedPrimitive)(THIS_ D3DPRIMITIVETYPE PrimitiveType, UINT minIndex, UINT NumVertices,
                                  UINT startIndex, UINT primCount) PURE;
  // Reads vertices straight from the program's memory during the call, so that memory may be
  // reused afterwards. Stream zero is left unset, and a later DrawPrimitive needs SetStreamSource
  // again.
  STDMETHOD(DrawPrimitiveUP)(THIS_ D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                             CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) PURE;
  STDMETHOD(DrawIndexedPrimitiveUP)(THIS_ D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex,
                                    UINT NumVertexIndices, UINT PrimitiveCount, CONST void* pIndexData,
                                    D3DFORMAT IndexDataFormat, CONST void* pVertexStreamZeroData,
                                    UINT VertexStreamZeroStride) PURE;
  STDMETHOD(ProcessVertices)(THIS_ UINT SrcStartIndex, UINT DestIndex, UINT VertexCount,
                             IDirect3DVertexBuffer8* pDestBuffer, DWORD Flags) PURE;
  STDMETHOD(CreateVertexShader)(THIS_ CONST DWORD* pDeclaration, CONST DWORD* pFunction, DWORD* pHandle,
                                DWORD Usage) PURE;
  // Handle is either a fixed-function vertex format code or a handle from CreateVertexShader; both
  // kinds go through this one method.
  STDMETHOD(SetVertexShader)(THIS_ DWORD Handle) PURE;
  STDMETHOD(GetVertexShader)(THIS_ DWORD* pHandle) PURE;
  STDMETHOD(DeleteVertexShader)(THIS_ DWORD Handle) PURE;
  // ConstantCount counts registers of four floats, so loading a 4x4 matrix uses 4 and reads 64
  // bytes from pConstantData.
  STDMETHOD(SetVertexShaderConstant)(THIS_ DWORD Register, CONST void* pConstantData, DWORD ConstantCount) PURE;
  STDMETHOD(GetVertexShaderConstant)(THIS_ DWORD Register, void* pConstantData, DWORD ConstantCount) PURE;
  // Passing null for pData asks for the required size through pSizeOfData; a second call with a
  // buffer of that size fetches the data.
  STDMETHOD(GetVertexShaderDeclaration)(THIS_ DWORD Handle, void* pData, DWORD* pSizeOfData) PURE;
  STDMETHOD(GetVertexShaderFunction)(THIS_ DWORD Handle, void* pData, DWORD* pSizeOfData) PURE;
  // Stride is the distance in bytes from one vertex to the next and has to match the layout that
  // the current vertex shader or format code expects.
  STDMETHOD(SetStreamSource)(THIS_ UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride) PURE;
  STDMETHOD(GetStreamSource)(THIS_ UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride) PURE;
  // BaseVertexIndex is device state that is added to each index of later indexed draws, so
  // changing the buffer also means choosing this offset again.
  STDMETHOD(SetIndices)(THIS_ IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) PURE;
  STDMETHOD(GetIndices)(THIS_ IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) PURE;
  STDMETHOD(CreatePixelShader)(THIS_ CONST DWORD* pFunction, DWORD* pHandle) PURE;
  STDMETHOD(SetPixelShader)(THIS_ DWORD Handle) PURE;
  STDMETHOD(GetPixelShader)(THIS_ DWORD* pHandle) PURE;
  STDMETHOD(DeletePixelShader)(THIS_ DWORD Handle) PURE;
  STDMETHOD(SetPixelShaderConstant)(THIS_ DWORD Register, CONST void* pConstantData, DWORD ConstantCount) PURE;
  STDMETHOD(GetPixelShaderConstant)(THIS_ DWORD Register, void* pConstantData, DWORD ConstantCount) PURE;
  STDMETHOD(GetPixelShaderFunction)(THIS_ DWORD Handle, void* pData, DWORD* pSizeOfData) PURE;
  STDMETHOD(DrawRectPatch)(THIS_ UINT Handle, CONST float* pNumSegs,
                           CONST D3DRECTPATCH_INFO* pRectPatchInfo) PURE;
  STDMETHOD(DrawTriPatch)(THIS_ UINT Handle, CONST float* pNumSegs, CONST D3DTRIPATCH_INFO* pTriPatchInfo) PURE;
  // Slot 96, the end of the device table. Tools or tests that count entries can use it as a check
  // that no declaration above was lost.
  STDMETHOD(DeletePatch)(THIS_ UINT Handle) PURE;
};

// ---- Resources --------------------------------------------------------------------------------

DECLARE_INTERFACE_(IDirect3DResource8, IUnknown) {
  // Resource methods fill slots 3 to 10 and are shared by textures and buffers through
  // inheritance, so one added here would shift the slots of every interface derived from this one.
  // GetDevice returns a referenced device.
  STDMETHOD(GetDevice)(THIS_ IDirect3DDevice8** ppDevice) PURE;
  STDMETHOD(SetPrivateData)(THIS_ REFGUID refguid, CONST void* pData, DWORD SizeOfData, DWORD Flags) PURE;
  STDMETHOD(GetPrivateData)(THIS_ REFGUID refguid, void* pData, DWORD* pSizeOfData) PURE;
  STDMETHOD(FreePrivateData)(THIS_ REFGUID refguid) PURE;
  STDMETHOD_(DWORD, SetPriority)(THIS_ DWORD PriorityNew) PURE;
  STDMETHOD_(DWORD, GetPriority)(THIS) PURE;
  STDMETHOD_(void, PreLoad)(THIS) PURE;
  STDMETHOD_(D3DRESOURCETYPE, GetType)(THIS) PURE;
};

// Adds slots 11 to 13 after the resource methods. SetTexture and UpdateTexture take this type,
// which lets one argument accept different kinds of texture.
DECLARE_INTERFACE_(IDirect3DBaseTexture8, IDirect3DResource8) {
  STDMETHOD_(DWORD, SetLOD)(THIS_ DWORD LODNew) PURE;
  STDMETHOD_(DWORD, GetLOD)(THIS) PURE;
  STDMETHOD_(DWORD, GetLevelCount)(THIS) PURE;
};

// Its own methods take slots 14 to 18, after those of the base texture. Level 0 is the largest
// image, and valid levels run up to GetLevelCount minus one.
DECLARE_INTERFACE_(IDirect3DTexture8, IDirect3DBaseTexture8) {
  STDMETHOD(GetLevelDesc)(THIS_ UINT Level, D3DSURFACE_DESC* pDesc) PURE;
  // The surface refers to the texture's own memory, so writing to it changes that level. It comes
  // back referenced and must be released.
  STDMETHOD(GetSurfaceLevel)(THIS_ UINT Level, IDirect3DSurface8** ppSurfaceLevel) PURE;
  // Rows lie Pitch bytes apart, which may exceed width times pixel size, so code must step by the
  // pitch. The pointer is valid until UnlockRect for the same level.
  STDMETHOD(LockRect)(THIS_ UINT Level, D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags) PURE;
  STDMETHOD(UnlockRect)(THIS_ UINT Level) PURE;
  STDMETHOD(AddDirtyRect)(THIS_ CONST RECT* pDirtyRect) PURE;
};

// Derives straight from the resource interface, so Lock sits in slot 11, where a texture has
// SetLOD. A cast to the wrong interface would therefore call an unrelated method.
DECLARE_INTERFACE_(IDirect3DVertexBuffer8, IDirect3DResource8) {
  // Offset and size are in bytes, and zero for both locks the whole buffer. The returned pointer
  // already includes the offset.
  STDMETHOD(Lock)(THIS_ UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags) PURE;
  STDMETHOD(Unlock)(THIS) PURE;
  STDMETHOD(GetDesc)(THIS_ D3DVERTEXBUFFER_DESC* pDesc) PURE;
};

// Has the same slots as the vertex buffer, but stays a separate type so that SetIndices and
// SetStreamSource can't be given each other's buffers. Only the description record differs.
DECLARE_INTERFACE_(IDirect3DIndexBuffer8, IDirect3DResource8) {
  STDMETHOD(Lock)(THIS_ UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags) PURE;
  STDMETHOD(Unlock)(THIS) PURE;
  STDMETHOD(GetDesc)(THIS_ D3DINDEXBUFFER_DESC* pDesc) PURE;
};

// Derives from IUnknown and not from the resource interface, so the private data methods are
// repeated and priority, PreLoad and GetType are absent. GetContainer thus lands in slot 7 and
// LockRect in slot 9.
DECLARE_INTERFACE_(IDirect3DSurface8, IUnknown) {
  STDMETHOD(GetDevice)(THIS_ IDirect3DDevice8** ppDevice) PURE;
  STDMETHOD(SetPrivateData)(THIS_ REFGUID refguid, CONST void* pData, DWORD SizeOfData, DWORD Flags) PURE;
  STDMETHOD(GetPrivateData)(THIS_ REFGUID refguid, void* pData, DWORD* pSizeOfData) PURE;
  STDMETHOD(FreePrivateData)(THIS_ REFGUID refguid) PURE;
  // Finds the owner, such as the texture a level belongs to, by asking it for riid. The result is
  // referenced when the call succeeds.
  STDMETHOD(GetContainer)(THIS_ REFIID riid, void** ppContainer) PURE;
  STDMETHOD(GetDesc)(THIS_ D3DSURFACE_DESC* pDesc) PURE;
  STDMETHOD(LockRect)(THIS_ D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags) PURE;
  STDMETHOD(UnlockRect)(THIS) PURE;
};

// ---- Result codes -----------------------------------------------------------------------------

#define _FACD3D 0x876
// Severity 1 sets the top bit, so FAILED is true for each code built this way. For 2156, which is
// 0x86C, the result is 0x8876086C.
#define MAKE_D3DHRESULT(code) MAKE_HRESULT(1, _FACD3D, code)

// The same value as S_OK, so SUCCEEDED and FAILED work on Direct3D results and on plain COM
// results alike.
#define D3D_OK S_OK
#define D3DERR_WRONGTEXTUREFORMAT MAKE_D3DHRESULT(2072)
#define D3DERR_UNSUPPORTEDCOLOROPERATION MAKE_D3DHRESULT(2073)
#define D3DERR_UNSUPPORTEDCOLORARG MAKE_D3DHRESULT(2074)
#define D3DERR_UNSUPPORTEDALPHAOPERATION MAKE_D3DHRESULT(2075)
#define D3DERR_UNSUPPORTEDALPHAARG MAKE_D3DHRESULT(2076)
#define D3DERR_TOOMANYOPERATIONS MAKE_D3DHRESULT(2077)
#define D3DERR_CONFLICTINGTEXTUREFILTER MAKE_D3DHRESULT(2078)
#define D3DERR_UNSUPPORTEDFACTORVALUE MAKE_D3DHRESULT(2079)
#define D3DERR_CONFLICTINGRENDERSTATE MAKE_D3DHRESULT(2081)
#define D3DERR_UNSUPPORTEDTEXTUREFILTER MAKE_D3DHRESULT(2082)
#define D3DERR_CONFLICTINGTEXTUREPALETTE MAKE_D3DHRESULT(2086)
#define D3DERR_DRIVERINTERNALERROR MAKE_D3DHRESULT(2087)
#define D3DERR_NOTFOUND MAKE_D3DHRESULT(2150)
#define D3DERR_MOREDATA MAKE_D3DHRESULT(2151)
// The device can't be used or reset yet. The next code differs by one and means that a Reset may
// now succeed, so the two must not be treated alike.
#define D3DERR_DEVICELOST MAKE_D3DHRESULT(2152)
#define D3DERR_DEVICENOTRESET MAKE_D3DHRESULT(2153)
#define D3DERR_NOTAVAILABLE MAKE_D3DHRESULT(2154)
// Its number lies outside the 2072 to 2157 range of the others, so a range test on the code part
// would miss it: 380 is 0x17C, giving 0x8876017C.
#define D3DERR_OUTOFVIDEOMEMORY MAKE_D3DHRESULT(380)
#define D3DERR_INVALIDDEVICE MAKE_D3DHRESULT(2155)
#define D3DERR_INVALIDCALL MAKE_D3DHRESULT(2156)
#define D3DERR_DRIVERINVALIDCALL MAKE_D3DHRESULT(2157)
