// The IDirect3D8 object of the stand-in: one adapter (the GL implementation), its display modes
// taken from SDL's displays when a video subsystem is up, and device creation.
#pragma once

#include <atomic>

#include "d3d8.h"

namespace d3d8 {

// The capabilities every device of the stand-in reports; also what CheckDevice* answers from.
void FillDeviceCaps(UINT adapter, D3DCAPS8* caps);

// Holds no adapter data, only its reference count: modes and formats are worked out from SDL and
// the format table at each call, so two objects give the same answers. The methods that take a
// device type test the adapter first (D3DERR_INVALIDCALL), then refuse anything but HAL
// (D3DERR_NOTAVAILABLE).
class Direct3D8 final : public IDirect3D8 {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  // Deletes the object when the count reaches 0, so it must live on the heap.
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void* initialize) override;
  // Counts SDL's displays, and is at least 1 even without one.
  UINT STDMETHODCALLTYPE GetAdapterCount() override;
  HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* id) override;
  UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT adapter) override;
  // Valid values of mode run from 0 to GetAdapterModeCount - 1.
  HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override;
  HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override;
  HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                            D3DFORMAT backBufferFormat, BOOL windowed) override;
  // adapterFormat does not affect the answer.
  HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                              D3DRESOURCETYPE rtype, D3DFORMAT format) override;
  HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format,
                                                       BOOL windowed, D3DMULTISAMPLE_TYPE samples) override;
  HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) override;
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
  HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT adapter) override;
  HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override;

 private:
  // Starts at 1 for the creator's reference. Atomic, so AddRef and Release on different threads
  // lose no count and only one Release sees 0.
  std::atomic<ULONG> refs_{1};
};

}  // namespace d3d8
