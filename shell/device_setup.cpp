// Device creation: the presentation parameters from the chosen mode or the desktop, the safe-mode
// fallback, the gamma ramp of the GammControl setting, and the hand-over of the new device to the
// texture manager, the buffer pool and the application's device hooks.
#include <windows.h>

#include "media/texture_manager.h"
#include "media/vertex_buffer_pool.h"
#include "shell/quit_request.h"
#include "shell/saver_shell.h"

// Turns the saver settings and the adapter table into a full-screen device ready for loading.
// RunSaver calls CreateDevice once before its loop, and any non-zero result ends the run after a
// message box. The back buffer is settled first because the depth and multisample checks depend on
// its format. The presentParameters that finally worked stay in the shell, where ResetDevice uses
// them again. FillGammaRamp only computes a table, which CreateDevice then loads into the device.
void FillGammaRamp(int gammControl, D3DGAMMARAMP* ramp) {
  for (int i = 0; i < 256; ++i) {
    int value;
    if (gammControl <= 100) {
      // Darkens by flattening the slope with black fixed at 0: 100 gives 256 * i, while 50 gives a
      // slope of 156 and a top entry of 39780.
      int k = 256 - 2 * (100 - gammControl);
      value = k * i;
    } else {
      // Brightens by lifting the dark end while entry 255 stays put: 200 gives a slope of 106, so
      // entry 0 becomes 38325.
      int k = static_cast<int>(256 - 1.5 * (gammControl - 100));
      value = 65355 - k * (255 - i);
    }
    WORD entry = static_cast<WORD>(value);
    ramp->red[i] = ramp->green[i] = ramp->blue[i] = entry;
  }
}

int SaverShell::CreateDevice(HWND window) {
  IDirect3D8* d3d = devices.d3d;
  if (d3d == nullptr || devices.adapterCount <= 0) return 2;
  D3DDISPLAYMODE desktop = {};
  HRESULT desktopResult = d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop);
  // A failed query matters only when the desktop's format is needed; a chosen mode goes on without
  // it.
  if (FAILED(desktopResult) && settings.UseDesktopSettings) {
    log->LogLine("Cant get Desktop DisplayMode!");
    return 1;
  }
  const AdapterInfo& adapter = devices.adapters[devices.currentAdapter];
  const DisplayModeEntry& mode = adapter.modes[adapter.currentMode];

  presentParameters = {};
  if (settings.UseDesktopSettings) {
    RECT client = {};
    GetClientRect(window, &client);
    presentParameters.BackBufferWidth = static_cast<UINT>(client.right - client.left);
    presentParameters.BackBufferHeight = static_cast<UINT>(client.bottom - client.top);
    // A 24-bit desktop gets a 16-bit back buffer; other formats are taken over unchanged.
    presentParameters.BackBufferFormat = desktop.Format == D3DFMT_R8G8B8 ? D3DFMT_R5G6B5 : desktop.Format;
  } else {
    presentParameters.BackBufferWidth = mode.width;
    presentParameters.BackBufferHeight = mode.height;
    presentParameters.BackBufferFormat = mode.format;
  }
  presentParameters.Windowed = FALSE;
  // Direct3D 8 allows multisampling only with the discard swap effect.
  presentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  presentParameters.BackBufferCount = 1;
  presentParameters.FullScreen_RefreshRateInHz = 0;
  presentParameters.hDeviceWindow = nullptr;
  presentParameters.EnableAutoDepthStencil = TRUE;
  presentParameters.AutoDepthStencilFormat = adapter.depthFormat;
  presentParameters.MultiSampleType = adapter.multisampleType;

  D3DFORMAT backFormat = presentParameters.BackBufferFormat;
  if (FAILED(d3d->CheckDepthStencilMatch(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, backFormat, backFormat,
                                         presentParameters.AutoDepthStencilFormat))) {
    presentParameters.AutoDepthStencilFormat = D3DFMT_D16;
  }
  if (FAILED(d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, backFormat, FALSE,
                                             presentParameters.MultiSampleType))) {
    presentParameters.MultiSampleType = D3DMULTISAMPLE_NONE;
  }

  // Bit 0x40 (D3DDEVCAPS_TLVERTEXSYSTEMMEMORY) is the one this program has always tested.
  DWORD processing = (adapter.caps.DevCaps & 0x40) ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                                   : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  // Overrides the choice above: without vertex shader 1.0 in hardware, vertices are processed in
  // software.
  if (adapter.caps.VertexShaderVersion < D3DVS_VERSION(1, 0)) processing = D3DCREATE_SOFTWARE_VERTEXPROCESSING;

  device = nullptr;
  if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, processing, &presentParameters,
                               &device))) {
    log->LogLine("Cant create HAL D3D_Device, try use safe mode.");
    // These values overwrite the member, so after a fallback later resets also ask for 640 x 480.
    presentParameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    presentParameters.AutoDepthStencilFormat = D3DFMT_D16;
    presentParameters.BackBufferFormat = D3DFMT_R5G6B5;
    presentParameters.BackBufferWidth = 640;
    presentParameters.BackBufferHeight = 480;
    device = nullptr;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &presentParameters, &device))) {
      device = nullptr;
      log->LogLine("Cant create any HAL D3D_Device!");
      return 2;
    }
  }

  // Passes the format actually in use, which the fallback may have changed.
  InitTextures(d3d, device, presentParameters.BackBufferFormat, window);
  InitPool(device, window);

  D3DGAMMARAMP ramp;
  device->GetGammaRamp(&ramp);
  FillGammaRamp(static_cast<int>(settings.GammControl), &ramp);
  device->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);

  log->LogLine("Create D3D_Device Complete");
  SetDeviceStates(device);
  log->LogLine("Init D3D_Device Complete");
  // A pending quit skips only the loading screen; returning 0 still lets RunSaver reach its loop,
  // which takes the message and releases the device.
  if (!QuitRequested()) ShowLoadingScreen(device);
  return 0;
}
