// D3DX 8 core: its error codes, the default-value marker, ID3DXBuffer and the vertex-shader
// assembler.
#pragma once

#include "d3d8.h"

#define D3DX_DEFAULT ((UINT)-1)

// D3DX errors share Direct3D's facility (0x876).
#define D3DX_ERROR_CODE(code) MAKE_HRESULT(1, 0x876, code)
enum _D3DXERR {
  D3DXERR_CANNOTMODIFYINDEXBUFFER = D3DX_ERROR_CODE(2900),
  D3DXERR_INVALIDMESH = D3DX_ERROR_CODE(2901),
  D3DXERR_CANNOTATTRSORT = D3DX_ERROR_CODE(2902),
  D3DXERR_SKINNINGNOTSUPPORTED = D3DX_ERROR_CODE(2903),
  D3DXERR_TOOMANYINFLUENCES = D3DX_ERROR_CODE(2904),
  D3DXERR_INVALIDDATA = D3DX_ERROR_CODE(2905),
  D3DXERR_LOADEDMESHASNODATA = D3DX_ERROR_CODE(2906)
};

// {932E6A7E-C68E-45dd-A7BF-53D19C86DB1F}
inline constexpr IID IID_ID3DXBuffer = {0x932e6a7e, 0xc68e, 0x45dd, {0xa7, 0xbf, 0x53, 0xd1, 0x9c, 0x86, 0xdb, 0x1f}};

// A reference-counted block of bytes: assembled code, constant declarations, error text.
DECLARE_INTERFACE_(ID3DXBuffer, IUnknown) {
  STDMETHOD(QueryInterface)(REFIID riid, void** object) PURE;
  STDMETHOD_(ULONG, AddRef)(THIS) PURE;
  STDMETHOD_(ULONG, Release)(THIS) PURE;
  STDMETHOD_(LPVOID, GetBufferPointer)(THIS) PURE;
  STDMETHOD_(DWORD, GetBufferSize)(THIS) PURE;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

HRESULT WINAPI D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer);

// D3DXAssembleShader flags.
#define D3DXASM_DEBUG (1 << 0)
#define D3DXASM_SKIPVALIDATION (1 << 1)

// Assembles vs.1.0/vs.1.1 source into the Direct3D 8 token stream. `def` constants do not stay in
// the code: they come back in *ppConstants as D3DVSD_CONST declaration tokens to be inserted into
// the shader's declaration. Errors come back as text, one "(line): error: ..." per line.
HRESULT WINAPI D3DXAssembleShader(LPCVOID pSrcData, UINT SrcDataLen, DWORD Flags, LPD3DXBUFFER* ppConstants,
                                  LPD3DXBUFFER* ppCompiledShader, LPD3DXBUFFER* ppCompilationErrors);

// The same for a source file; a file that cannot be read gives D3DXERR_INVALIDDATA.
HRESULT WINAPI D3DXAssembleShaderFromFileA(LPCSTR pSrcFile, DWORD Flags, LPD3DXBUFFER* ppConstants,
                                           LPD3DXBUFFER* ppCompiledShader, LPD3DXBUFFER* ppCompilationErrors);
#define D3DXAssembleShaderFromFile D3DXAssembleShaderFromFileA
