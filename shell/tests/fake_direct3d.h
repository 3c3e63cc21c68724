// A Direct3D object whose adapters, modes and capabilities a test writes down, for the adapter
// table and device-choice tests.
#pragma once

#include <d3d8.h>

#include <set>
#include <utility>
#include <vector>

// Answers Direct3D 8 adapter queries from plain data, so a test can describe hardware that the
// machine does not have. A test fills adapters with FakeAdapter records, and the query methods
// look up formats, modes and sample types in the record for the given adapter number. Device
// creation fails on purpose but leaves its parameters and behaviour flags in creations for the
// test to inspect. Adapter numbers index the vector directly, so callers must stay below
// GetAdapterCount().
struct FakeAdapter {
  std::vector<D3DDISPLAYMODE> modes;
  std::set<D3DFORMAT> usableFormats;       // CheckDeviceType succeeds for these
  std::set<D3DFORMAT> depthFormats;        // CheckDeviceFormat and CheckDepthStencilMatch
  std::set<D3DMULTISAMPLE_TYPE> multisample;
  DWORD devCaps = 0;
  DWORD vertexShaderVersion = D3DVS_VERSION(1, 1);
};

class FakeDirect3D : public IDirect3D8 {
 public:
  std::vector<FakeAdapter> adapters;
  // One desktop mode serves all adapters, since GetAdapterDisplayMode ignores the adapter number.
  D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
  bool desktopReadable = true;
  int failCreations = 0;  // how many CreateDevice calls fail before one would succeed
  std::vector<std::pair<D3DPRESENT_PARAMETERS, DWORD>> creations;
  ULONG references = 1;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  // Only counts. The object belongs to the test, so reaching 0 deletes nothing and the count can
  // still be read afterwards.
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void*) override { return E_NOTIMPL; }
  UINT STDMETHODCALLTYPE GetAdapterCount() override { return static_cast<UINT>(adapters.size()); }
  HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER8* id) override {
    *id = {};
    return D3D_OK;
  }
  UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT a) override { return static_cast<UINT>(adapters[a].modes.size()); }
  HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT a, UINT m, D3DDISPLAYMODE* mode) override {
    if (m >= adapters[a].modes.size()) return D3DERR_INVALIDCALL;
    *mode = adapters[a].modes[m];
    return D3D_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* mode) override {
    // On failure the caller's mode is left untouched.
    if (!desktopReadable) return D3DERR_INVALIDCALL;
    *mode = desktop;
    return D3D_OK;
  }
  // Only the first format decides; the device type, the back buffer format and the windowed flag
  // do not affect the answer.
  HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT a, D3DDEVTYPE, D3DFORMAT f, D3DFORMAT, BOOL) override {
    return adapters[a].usableFormats.count(f) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT a, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE,
                                              D3DFORMAT f) override {
    // The usage must equal D3DUSAGE_DEPTHSTENCIL exactly. Queries for textures or render targets
    // are refused whatever the format.
    if (usage == D3DUSAGE_DEPTHSTENCIL) return adapters[a].depthFormats.count(f) ? D3D_OK : D3DERR_NOTAVAILABLE;
    return D3DERR_NOTAVAILABLE;
  }
  HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT a, D3DDEVTYPE, D3DFORMAT, BOOL,
                                                       D3DMULTISAMPLE_TYPE t) override {
    // No multisampling is accepted without being listed, so an empty multisample set still
    // describes a usable adapter.
    return t == D3DMULTISAMPLE_NONE || adapters[a].multisample.count(t) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  // Reads the same set as CheckDeviceFormat, so a depth format passes both queries or neither.
  HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT a, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT d) override {
    return adapters[a].depthFormats.count(d) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT a, D3DDEVTYPE, D3DCAPS8* caps) override {
    *caps = {};
    // Capabilities other than the ones set here read as zero, because the structure was cleared
    // first.
    caps->DevCaps = adapters[a].devCaps;
    caps->VertexShaderVersion = adapters[a].vertexShaderVersion;
    caps->MaxTextureWidth = 2048;
    return D3D_OK;
  }
  HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT) override { return nullptr; }
  // Records every attempt; none yields a device (the tests stop at the parameters).
  HRESULT STDMETHODCALLTYPE CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD behaviour, D3DPRESENT_PARAMETERS* p,
                                         IDirect3DDevice8** device) override {
    // Stores a copy of the parameters, so a caller may change the same structure for its next
    // attempt without altering this record.
    creations.push_back({*p, behaviour});
    *device = nullptr;
    return D3DERR_NOTAVAILABLE;
  }
};

// Takes the format before the refresh rate, the reverse of D3DDISPLAYMODE, so that the rate can
// default to 60.
inline D3DDISPLAYMODE Mode(UINT width, UINT height, D3DFORMAT format, UINT refresh = 60) {
  return {width, height, refresh, format};
}
