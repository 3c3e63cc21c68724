// IDirect3D8: the single GL adapter per display, its modes and formats, and device creation.
// Display modes come from SDL's displays; without a display (headless runs) the adapter offers a
// fixed list of common modes.
#include "d3d8_object.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "d3d8_device.h"
#include "d3d8_formats.h"
#include "d3d8_unsupported.h"

namespace d3d8 {
namespace {

// ---- Modes ------------------------------------------------------------------------------------

// The display formats a mode is offered in: Direct3D 8 lists every mode once per format.
constexpr D3DFORMAT kDisplayFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};

// A display mode without its pixel format. EnumAdapterModes pairs each one with every entry of
// kDisplayFormats.
struct ModeSize {
  UINT width, height, refresh;
};

constexpr ModeSize kHeadlessModes[] = {{640, 480, 60},   {800, 600, 60},   {1024, 768, 60},
                                      {1280, 720, 60},  {1280, 1024, 60}, {1920, 1080, 60}};
// Also an entry of kHeadlessModes, so the current mode a headless program reads is one it can find
// by enumeration.
constexpr ModeSize kHeadlessDesktop = {1024, 768, 60};

// SDL's video subsystem, started here when a display is there: the shell enumerates adapters
// before it creates any window. Without a display the adapter offers the fixed list.
bool VideoRunning() {
  // Limits the start to one attempt per process: if SDL_InitSubSystem fails, later calls do not
  // try again.
  static bool tried = false;
  if (!tried && SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    tried = true;
    const char* display = getenv("DISPLAY");
    // An unset or empty DISPLAY skips the start, and the adapter falls back to the fixed list.
    if (display && *display) SDL_InitSubSystem(SDL_INIT_VIDEO);
  }
  // SDL is asked again on each call, so a video subsystem that other code starts later is noticed.
  return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

int DisplayCount() {
  if (!VideoRunning()) return 1;
  // SDL returns a negative number on error. The floor of 1 keeps adapter 0 valid in that case.
  return std::max(1, SDL_GetNumVideoDisplays());
}

// The result is never empty, which EnumAdapterModes needs because it divides by the size. The list
// is built anew on each call, so a mode index holds only while SDL reports the same modes.
std::vector<ModeSize> ModeSizes(UINT adapter) {
  std::vector<ModeSize> sizes;
  if (VideoRunning()) {
    // An error gives a negative count, so the loop does not run and the fixed list is used.
    const int count = SDL_GetNumDisplayModes(static_cast<int>(adapter));
    for (int i = 0; i < count; ++i) {
      SDL_DisplayMode mode;
      if (SDL_GetDisplayMode(static_cast<int>(adapter), i, &mode) != 0) continue;
      ModeSize size{static_cast<UINT>(mode.w), static_cast<UINT>(mode.h), static_cast<UINT>(mode.refresh_rate)};
      // SDL lists a size once per pixel format. ModeSize drops the format, so those entries become
      // equal and only the first is kept, in SDL's order.
      const bool seen = std::any_of(sizes.begin(), sizes.end(), [&](const ModeSize& s) {
        return s.width == size.width && s.height == size.height && s.refresh == size.refresh;
      });
      if (!seen) sizes.push_back(size);
    }
  }
  if (sizes.empty()) sizes.assign(std::begin(kHeadlessModes), std::end(kHeadlessModes));
  return sizes;
}

bool ValidAdapter(UINT adapter) { return adapter < static_cast<UINT>(DisplayCount()); }

// The same two formats as kDisplayFormats; keep them in step, or a mode could be enumerated that
// CheckDeviceType refuses.
bool IsDisplayFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5; }

// These are the five formats marked renderable in the format table. A change there needs the same
// change here.
bool IsBackBufferFormat(D3DFORMAT f) {
  return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 ||
         f == D3DFMT_A1R5G5B5;
}

}  // namespace

// ---- IUnknown ---------------------------------------------------------------------------------

HRESULT Direct3D8::QueryInterface(REFIID, void** object) {
  if (object) *object = nullptr;
  return E_NOINTERFACE;
}

ULONG Direct3D8::AddRef() { return ++refs_; }

ULONG Direct3D8::Release() {
  // The count is copied to a local because refs_ no longer exists after the delete.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// ---- Adapters and modes -----------------------------------------------------------------------

HRESULT Direct3D8::RegisterSoftwareDevice(void*) {
  return Unsupported("IDirect3D8::RegisterSoftwareDevice", D3DERR_INVALIDCALL);
}

UINT Direct3D8::GetAdapterCount() { return static_cast<UINT>(DisplayCount()); }

HRESULT Direct3D8::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) {
  if (!id || !ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  // Zeroes the fields that are not set below, so the caller never reads leftovers from its own
  // memory.
  memset(id, 0, sizeof(*id));
  snprintf(id->Driver, sizeof(id->Driver), "brennmoor-d3d8");
  snprintf(id->Description, sizeof(id->Description), "Direct3D 8 over OpenGL 4.5 core (display %u)", adapter);
  id->DriverVersion.QuadPart = 0x0008000000000001LL;
  // Adding the adapter number gives each display its own identifier, so programs that compare
  // identifiers can tell them apart.
  id->DeviceIdentifier.Data1 = 0xb3e5d380u + adapter;
  id->WHQLLevel = 1;
  return D3D_OK;
}

UINT Direct3D8::GetAdapterModeCount(UINT adapter) {
  if (!ValidAdapter(adapter)) return 0;
  // Sizes times formats: the six headless sizes in two formats give 12 modes.
  return static_cast<UINT>(ModeSizes(adapter).size() * std::size(kDisplayFormats));
}

HRESULT Direct3D8::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) {
  if (!out || !ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  const std::vector<ModeSize> sizes = ModeSizes(adapter);
  // Indices run through all sizes in the first format, then through all again in the second. With
  // six sizes, mode 8 gives format 8 / 6 = 1 (R5G6B5) and size 8 % 6 = 2 (1024 x 768).
  const size_t formatIndex = mode / sizes.size();
  // The first index past the end lands here: mode 12 with six sizes gives format 2, and there are
  // only formats 0 and 1.
  if (formatIndex >= std::size(kDisplayFormats)) return D3DERR_INVALIDCALL;
  const ModeSize& size = sizes[mode % sizes.size()];
  *out = {size.width, size.height, size.refresh, kDisplayFormats[formatIndex]};
  return D3D_OK;
}

HRESULT Direct3D8::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) {
  if (!out || !ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  ModeSize size = kHeadlessDesktop;
  SDL_DisplayMode mode;
  // If SDL cannot name the desktop mode, the headless one stands. The format reported is X8R8G8B8
  // in either case, whatever depth the desktop has.
  if (VideoRunning() && SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &mode) == 0)
    size = {static_cast<UINT>(mode.w), static_cast<UINT>(mode.h), static_cast<UINT>(mode.refresh_rate)};
  *out = {size.width, size.height, size.refresh, D3DFMT_X8R8G8B8};
  return D3D_OK;
}

// ---- Format checks ----------------------------------------------------------------------------

HRESULT Direct3D8::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                   D3DFORMAT backBufferFormat, BOOL) {
  if (!ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  // The two formats are checked separately and need not match: an X8R8G8B8 display with an R5G6B5
  // back buffer passes, windowed or not.
  if (!IsDisplayFormat(displayFormat) || !IsBackBufferFormat(backBufferFormat)) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D8::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage, D3DRESOURCETYPE rtype,
                                     D3DFORMAT format) {
  if (!ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  const FormatInfo* info = FindFormat(format);
  if (!info) return D3DERR_NOTAVAILABLE;
  // Depth usage is settled first, and the resource type plays no part in it: D24S8 passes and
  // A8R8G8B8 does not.
  if (usage & D3DUSAGE_DEPTHSTENCIL) return info->depth ? D3D_OK : D3DERR_NOTAVAILABLE;
  // Without the depth usage a depth format is refused, so it is not offered as an ordinary
  // texture.
  if (info->depth) return D3DERR_NOTAVAILABLE;
  // A4R4G4B4, for example, passes as a plain texture but fails here as a render target.
  if ((usage & D3DUSAGE_RENDERTARGET) && !info->renderable) return D3DERR_NOTAVAILABLE;
  // Agrees with CreateVolumeTexture and CreateCubeTexture on the device, which always fail.
  if (rtype == D3DRTYPE_VOLUMETEXTURE || rtype == D3DRTYPE_CUBETEXTURE) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D8::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL,
                                              D3DMULTISAMPLE_TYPE samples) {
  if (!ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  const FormatInfo* info = FindFormat(format);
  if (!info || !(info->renderable || info->depth)) return D3DERR_NOTAVAILABLE;
  // Must come before the count check, which accepts only 2 and above and would refuse no
  // multisampling.
  if (samples == D3DMULTISAMPLE_NONE) return D3D_OK;
  // The enum value is the sample count itself. 4 passes if GL offers that many; 3 fails because it
  // is not a power of two.
  return SupportsSampleCount(static_cast<int>(samples)) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D8::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT renderTargetFormat,
                                          D3DFORMAT depthFormat) {
  if (!ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  const FormatInfo* target = FindFormat(renderTargetFormat);
  const FormatInfo* depth = FindFormat(depthFormat);
  // Any renderable colour format goes with any depth format, even of different pixel sizes: R5G6B5
  // with D24S8 passes.
  if (!target || !target->renderable || !depth || !depth->depth) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D8::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
  if (!caps || !ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  FillDeviceCaps(adapter, caps);
  return D3D_OK;
}

HMONITOR Direct3D8::GetAdapterMonitor(UINT adapter) {
  // Valid handles start at 1, so null can only mean a bad adapter. The handle is a number in
  // pointer form and must not be dereferenced.
  if (!ValidAdapter(adapter)) return nullptr;
  // Monitors are numbered from 1 in the order of SDL's displays, as the window layer numbers them.
  return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(adapter) + 1);
}

// ---- Devices ----------------------------------------------------------------------------------

HRESULT Direct3D8::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) {
  // The out pointer is checked and cleared before the other arguments, so each later failure in
  // this method leaves the caller with null.
  if (!device) return D3DERR_INVALIDCALL;
  *device = nullptr;
  if (!params || !ValidAdapter(adapter)) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  return Device::Create(this, adapter, focusWindow, behaviorFlags, params, device);
}

}  // namespace d3d8

IDirect3D8* WINAPI Direct3DCreate8(UINT sdkVersion) {
  // Checked before anything is allocated, so a program built against another SDK version gets null
  // and has nothing to release.
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  // The new object starts with one reference, which belongs to the caller; its Release deletes the
  // object.
  return new d3d8::Direct3D8();
}
