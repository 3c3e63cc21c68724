// The parts of IDirect3DDevice8 the stand-in leaves out; the caps it reports say so too
// (no pixel shaders, patches, user clip planes, palettes, cube or volume textures).
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "d3d8_device.h"
#include "d3d8_unsupported.h"

namespace d3d8 {

// Shared exit of the stubs in this file. It hands back the result the caller chose, so each stub
// decides its own failure code and this function only adds the warning. The name is stored as a
// std::string, so repeats are recognised by text, not by pointer, and it must not be null.
HRESULT Unsupported(const char* entry, HRESULT result) {
  static std::mutex mutex;
  static std::set<std::string> warned;
  // Held over both the lookup and the print, so two threads that reach the same entry together
  // still give one line.
  std::lock_guard<std::mutex> lock(mutex);
  // insert().second is true only when the name was not in the set yet. An entry the program calls
  // every frame is therefore reported once per process, not once per frame.
  if (warned.insert(entry).second) fprintf(stderr, "d3d8: %s is not supported by this Direct3D 8\n", entry);
  return result;
}

HRESULT Device::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS*, IDirect3DSwapChain8** swapChain) {
  // Cleared before failing, so a caller that tests the pointer instead of the HRESULT finds null
  // and not a stale value. A null out pointer is accepted.
  if (swapChain) *swapChain = nullptr;
  return Unsupported("IDirect3DDevice8::CreateAdditionalSwapChain", D3DERR_NOTAVAILABLE);
}

// No D3DCAPS_READ_SCANLINE.
HRESULT Device::GetRasterStatus(D3DRASTER_STATUS* status) {
  if (status) *status = {FALSE, 0};
  return Unsupported("IDirect3DDevice8::GetRasterStatus", D3DERR_INVALIDCALL);
}

// The saver hides the cursor through the window layer; the device draws no cursor of its own.
HRESULT Device::SetCursorProperties(UINT, UINT, IDirect3DSurface8*) {
  return Unsupported("IDirect3DDevice8::SetCursorProperties", D3DERR_INVALIDCALL);
}
// The method returns void, so the D3D_OK is dropped and the call serves only the warning.
void Device::SetCursorPosition(UINT, UINT, DWORD) { Unsupported("IDirect3DDevice8::SetCursorPosition", D3D_OK); }
// Direct3D returns the previous visibility here. The answer is FALSE whatever was passed in
// before, because nothing is remembered.
BOOL Device::ShowCursor(BOOL) {
  Unsupported("IDirect3DDevice8::ShowCursor", D3D_OK);
  return FALSE;
}

HRESULT Device::CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                    IDirect3DVolumeTexture8** texture) {
  if (texture) *texture = nullptr;
  return Unsupported("IDirect3DDevice8::CreateVolumeTexture", D3DERR_INVALIDCALL);
}

HRESULT Device::CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8** texture) {
  if (texture) *texture = nullptr;
  return Unsupported("IDirect3DDevice8::CreateCubeTexture", D3DERR_INVALIDCALL);
}

HRESULT Device::SetClipPlane(DWORD, const float*) {
  return Unsupported("IDirect3DDevice8::SetClipPlane", D3DERR_INVALIDCALL);
}
// The caller's array is not written, so its contents mean nothing unless the result is checked
// first.
HRESULT Device::GetClipPlane(DWORD, float*) { return Unsupported("IDirect3DDevice8::GetClipPlane", D3DERR_INVALIDCALL); }

// The state block calls fail as a group: no token is ever handed out, so ApplyStateBlock,
// CaptureStateBlock and DeleteStateBlock have none they could accept. Supporting one of them means
// supporting all.
HRESULT Device::BeginStateBlock() { return Unsupported("IDirect3DDevice8::BeginStateBlock", D3DERR_INVALIDCALL); }
HRESULT Device::EndStateBlock(DWORD*) { return Unsupported("IDirect3DDevice8::EndStateBlock", D3DERR_INVALIDCALL); }
HRESULT Device::ApplyStateBlock(DWORD) {
  return Unsupported("IDirect3DDevice8::ApplyStateBlock", D3DERR_INVALIDCALL);
}
HRESULT Device::CaptureStateBlock(DWORD) {
  return Unsupported("IDirect3DDevice8::CaptureStateBlock", D3DERR_INVALIDCALL);
}
HRESULT Device::DeleteStateBlock(DWORD) {
  return Unsupported("IDirect3DDevice8::DeleteStateBlock", D3DERR_INVALIDCALL);
}
// The token is left as the caller had it, unlike the object pointers of the Create calls above,
// which are set to null.
HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE, DWORD*) {
  return Unsupported("IDirect3DDevice8::CreateStateBlock", D3DERR_INVALIDCALL);
}
HRESULT Device::SetClipStatus(const D3DCLIPSTATUS8*) {
  return Unsupported("IDirect3DDevice8::SetClipStatus", D3DERR_INVALIDCALL);
}
HRESULT Device::GetClipStatus(D3DCLIPSTATUS8*) {
  return Unsupported("IDirect3DDevice8::GetClipStatus", D3DERR_INVALIDCALL);
}

HRESULT Device::SetPaletteEntries(UINT, const PALETTEENTRY*) {
  return Unsupported("IDirect3DDevice8::SetPaletteEntries", D3DERR_INVALIDCALL);
}
HRESULT Device::GetPaletteEntries(UINT, PALETTEENTRY*) {
  return Unsupported("IDirect3DDevice8::GetPaletteEntries", D3DERR_INVALIDCALL);
}
HRESULT Device::SetCurrentTexturePalette(UINT) {
  return Unsupported("IDirect3DDevice8::SetCurrentTexturePalette", D3DERR_INVALIDCALL);
}
HRESULT Device::GetCurrentTexturePalette(UINT*) {
  return Unsupported("IDirect3DDevice8::GetCurrentTexturePalette", D3DERR_INVALIDCALL);
}

// No device information types: S_FALSE, as the release runtime answers for an unsupported one.
HRESULT Device::GetInfo(DWORD, void*, DWORD) { return Unsupported("IDirect3DDevice8::GetInfo", S_FALSE); }

// Fails without touching the destination buffer, so vertices already in it stay as they were.
HRESULT Device::ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD) {
  return Unsupported("IDirect3DDevice8::ProcessVertices", D3DERR_INVALIDCALL);
}

// PixelShaderVersion 0: handle 0 (no pixel shader) is the only one there is.
HRESULT Device::CreatePixelShader(const DWORD*, DWORD* handle) {
  // 0 is the one handle SetPixelShader accepts, so a caller that ignores the failure ends up
  // selecting no pixel shader.
  if (handle) *handle = 0;
  return Unsupported("IDirect3DDevice8::CreatePixelShader", D3DERR_INVALIDCALL);
}
// Handle 0 succeeds without a warning, since turning pixel shaders off is valid on this device. A
// handle such as 1 is warned about and refused. Nothing is stored, because 0 is the only value
// that can ever be current.
HRESULT Device::SetPixelShader(DWORD handle) {
  return handle == 0 ? D3D_OK : Unsupported("IDirect3DDevice8::SetPixelShader", D3DERR_INVALIDCALL);
}
HRESULT Device::GetPixelShader(DWORD* handle) {
  // A null pointer is a caller's mistake and not a missing feature, so it fails without going
  // through Unsupported.
  if (!handle) return D3DERR_INVALIDCALL;
  *handle = 0;
  return D3D_OK;
}
// Handle 0 fails here too: it stands for no shader, and there is nothing to delete.
HRESULT Device::DeletePixelShader(DWORD) {
  return Unsupported("IDirect3DDevice8::DeletePixelShader", D3DERR_INVALIDCALL);
}
HRESULT Device::SetPixelShaderConstant(DWORD, const void*, DWORD) {
  return Unsupported("IDirect3DDevice8::SetPixelShaderConstant", D3DERR_INVALIDCALL);
}
HRESULT Device::GetPixelShaderConstant(DWORD, void*, DWORD) {
  return Unsupported("IDirect3DDevice8::GetPixelShaderConstant", D3DERR_INVALIDCALL);
}
HRESULT Device::GetPixelShaderFunction(DWORD, void*, DWORD*) {
  return Unsupported("IDirect3DDevice8::GetPixelShaderFunction", D3DERR_INVALIDCALL);
}

// No D3DDEVCAPS_RTPATCHES or NPATCHES.
HRESULT Device::DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) {
  return Unsupported("IDirect3DDevice8::DrawRectPatch", D3DERR_INVALIDCALL);
}
HRESULT Device::DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) {
  return Unsupported("IDirect3DDevice8::DrawTriPatch", D3DERR_INVALIDCALL);
}
// Since both draw calls fail, no patch handle ever comes into use that this could release.
HRESULT Device::DeletePatch(UINT) { return Unsupported("IDirect3DDevice8::DeletePatch", D3DERR_INVALIDCALL); }

}  // namespace d3d8
