// The framework's spine: construction, start-up up to the windows, the run modes, the message
// and frame loop with its lost-device recovery, and the release sequence. The base versions of
// the application hooks live here too.
#include "shell/saver_shell.h"

#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "media/texture_manager.h"
#include "media/vertex_buffer_pool.h"
#include "shell/quit_request.h"
#include "settings/config_dialog.h"
#include "settings/default_settings.h"
#include "settings/saver_settings.h"
#include "settings/ui_text_table.h"

// Carries one saver object from construction to shutdown. The constructor publishes it through
// TheApp; CreateShell must run next, because it settles the mode, the windows and canRun, on which
// RunShell depends. RunSaver then creates the device, loads the scene and alternates between
// messages and DoFrame, which either resets a lost device or draws one frame. A granted
// RequestExit runs ShutdownSaver from inside message dispatch, so the loop looks at quit and
// device again afterwards. Preview runs the same loop without a device.
SaverShell* TheApp = nullptr;

namespace {

bool ShowsSaver(RunMode mode) {
  return mode == RunMode::Preview || mode == RunMode::Test || mode == RunMode::Full;
}

// After an A, C or P switch: the window handle is the first run of decimal digits, if any.
HWND WindowArgument(const char* text) {
  while (*text != '\0' && !isdigit(static_cast<unsigned char>(*text))) ++text;
  // The scan passes over separators, so " 1234" and ":1234" both give handle 1234; atol stops at
  // the first character after the digits.
  if (*text == '\0') return nullptr;
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(atol(text)));
}

}  // namespace

// ---- Construction ----

SaverShell::SaverShell()
    : quit(false),
      canRun(false),
      parentWindow(nullptr),
      mode(RunMode::Config),
      instance(nullptr),
      mainWindow(nullptr),
      monitors(),
      monitorCount(0),
      passwordLibrary(nullptr),
      previewWait(0),
      isWin9x(0),
      verifyPassword(nullptr),
      settings(),
      SoundEffectsAvailable(1),
      devices(),
      log(&logFile),
      device(nullptr),
      overlayRed(255),
      overlayGreen(255),
      overlayBlue(255),
      digitTextures(),
      overlayQuad(),
      presentParity(1),
      framesPerSecond(0),
      frameCounter(0),
      lastFrameTime(0),
      previewBitmap(nullptr),
      mouseMoveCountdown(30),
      presentParameters(),
      windowResized(false),
      logEnabled(0),
      logFile() {
  // These globals and log pointers refer to this very object and its logFile member, so the shell
  // must stay at one address; a copy would still log through the original.
  TheApp = this;
  ProgramLog = &logFile;
  devices.log = &logFile;
  ParseDefaultSettings();
  ApplyDefaultSettings();
  ResetExtraSettings();  // the base version here: construction has not reached the application
  settings = DefaultSaverSettings;
}

// The comparisons leave the pointers alone when a later shell has replaced them. The device is not
// released here; that is ShutdownSaver's part.
SaverShell::~SaverShell() {
  if (TheApp == this) TheApp = nullptr;
  if (ProgramLog == &logFile) ProgramLog = nullptr;
}

// ---- Base hooks ----

void SaverShell::SetSceneDefaults() {}
void SaverShell::ReadExtraSettings() {}
void SaverShell::WriteExtraSettings() {}
void SaverShell::ResetExtraSettings() {}
void SaverShell::InitExtraConfigControls(HWND dialog) {}
int SaverShell::HandleExtraConfigMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) { return 0; }

LRESULT SaverShell::DefaultWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

void SaverShell::StartSound() {}
void SaverShell::StopSound() {}
void SaverShell::CheckDeviceCaps() {}

// ResetDevice calls this after each Reset, because Reset puts render states, texture stages and
// transforms back to their defaults. An override has to set whatever its drawing relies on.
void SaverShell::SetDeviceStates(IDirect3DDevice8* dev) {
  // With blending enabled, these factors add the source colour, scaled by its alpha, to what is
  // already in the target. The alpha test values likewise matter once a drawing routine enables
  // the test: alpha 32 passes, 31 is dropped.
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  dev->SetRenderState(D3DRS_ALPHAREF, 32);
  dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  dev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  dev->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  dev->SetRenderState(D3DRS_DITHERENABLE, TRUE);
  dev->SetRenderState(D3DRS_ZENABLE, TRUE);
  // Without lighting the vertex colours go straight into the modulate stage; the material below
  // takes effect when an override turns lighting on.
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);

  D3DMATERIAL8 material = {};
  material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  material.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
  material.Power = 50.0f;
  dev->SetMaterial(&material);

  D3DMATRIX world = {};
  world._11 = world._22 = world._33 = world._44 = 1.0f;
  dev->SetTransform(D3DTS_WORLD, &world);

  // Left-handed perspective, 45 degrees vertically, at the viewport's aspect, near 0, far 150.
  D3DVIEWPORT8 viewport = {};
  // The zeroed viewport makes a failed query show as height 0, which selects aspect 1 instead of
  // dividing by zero. At 800 x 600 the aspect is 1.333, so _11 is about 1.811 against 2.414 for
  // _22, and squares stay square.
  dev->GetViewport(&viewport);
  float aspect = viewport.Height > 0 ? static_cast<float>(viewport.Width) / viewport.Height : 1.0f;
  const float yScale = 2.4142136f;  // cot(22.5 degrees)
  const float zNear = 0.0f, zFar = 150.0f;
  D3DMATRIX projection = {};
  projection._11 = yScale / aspect;
  projection._22 = yScale;
  projection._33 = zFar / (zFar - zNear);
  projection._34 = 1.0f;
  projection._43 = -zNear * zFar / (zFar - zNear);
  dev->SetTransform(D3DTS_PROJECTION, &projection);
}

int SaverShell::LoadScene(IDirect3DDevice8* dev) { return 0; }
int SaverShell::AfterSceneLoaded(IDirect3DDevice8* dev) { return 0; }

// elapsed is in milliseconds; this base version ignores it. DoFrame calls it before RenderFrame,
// so the view set here applies to the same frame.
int SaverShell::FrameMove(IDirect3DDevice8* dev, float elapsed) {
  // Eye at (0, 0, -1) looking at the origin, up (0, 1, 0): the left-handed look-at reduces to a
  // translation by +1 along z.
  D3DMATRIX view = {};
  view._11 = view._22 = view._33 = view._44 = 1.0f;
  view._43 = 1.0f;
  dev->SetTransform(D3DTS_VIEW, &view);
  return 0;
}

int SaverShell::RenderFrame(IDirect3DDevice8* dev) {
  // The colour is ARGB, an opaque blue, and depth 1.0 is the farthest value. Present's result is
  // not examined here: a device lost meanwhile is noticed by TestCooperativeLevel in the next
  // DoFrame.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  dev->BeginScene();
  DrawOverlays(dev);
  dev->EndScene();
  dev->Present(nullptr, nullptr, nullptr, nullptr);
  return 0;
}

int SaverShell::ReleaseScene() { return 0; }
void SaverShell::ReleaseDeviceObjects() {}
void SaverShell::RestoreDeviceObjects(IDirect3DDevice8* dev) {}

// ---- Entry and run modes ----

void SaverShell::CreateShell(HINSTANCE moduleInstance) {
  SetSceneDefaults();
  InitCommonControls();
  LoadTextTable();
  instance = moduleInstance;
  mode = ParseCommandLine(GetCommandLineA());

  logFile.enabled = logEnabled;
  if (ShowsSaver(mode)) {
    logFile.OpenLog("Saver_Log.txt");
  } else if (mode == RunMode::Config) {
    logFile.OpenLog("Config_Log.txt");
  }

  canRun = SUCCEEDED(devices.EnumerateDevices());
  if (FindWindowA(kSaverWindowClass, nullptr) != nullptr) canRun = false;
  if (ConfigDialogCaption[0] != '\0' && FindWindowA(nullptr, ConfigDialogCaption) != nullptr) {
    canRun = false;
  }
  if (!canRun) return;

  CheckDeviceCaps();
  EnumerateMonitors();
  if (ShowsSaver(mode)) {
    if (FAILED(CreateSaverWindows())) log->LogLine("Cannot create Saver Window!");
    log->LogLine("Create Saver Window complete");
  }

  // Without a window there is nothing to wait for (a preview host that does not exist).
  if (mode == RunMode::Preview && mainWindow != nullptr) {
    previewWait = 1;
    PostMessageA(mainWindow, WM_USER, 0, 0);
    MSG message;
    // A close or the host's destruction ends the wait at once, and with it the run: the host's
    // timer may have gone with its window.
    while (previewWait && !quit) {
      BOOL result = GetMessageA(&message, mainWindow, 0, 0);
      if (result == 0 || result == -1) {
        PostQuitMessage(0);
        break;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

// The program name is skipped first, so a hyphen or slash in its path is not taken for a switch.
// For "C:\My Saver.scr" in quotes followed by /p 1234, the scan stops at the slash, the letter is
// P, and the rest, " 1234", yields parentWindow 1234 and Preview. Without a switch the result is
// Config.
RunMode SaverShell::ParseCommandLine(const char* text) {
  parentWindow = nullptr;
  if (text == nullptr) return RunMode::Config;
  const char* p = text;
  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p != '\0' && *p != ' ') ++p;
    if (*p == ' ') ++p;
  }
  while (*p != '\0' && *p != '/' && *p != '-') ++p;
  if (*p == '\0') return RunMode::Config;
  char letter = static_cast<char>(toupper(static_cast<unsigned char>(p[1])));
  // When the text ends right after the slash or hyphen, rest stays on the terminator instead of
  // stepping past it.
  const char* rest = p[1] != '\0' ? p + 2 : p + 1;
  switch (letter) {
    case 'A':
      parentWindow = WindowArgument(rest);
      return RunMode::ChangePassword;
    case 'C':
      parentWindow = WindowArgument(rest);
      return RunMode::Config;
    case 'P':
      parentWindow = WindowArgument(rest);
      return RunMode::Preview;
    case 'T':
      return RunMode::Test;
    default:
      // Any other letter lands here, S included, as does a switch character with nothing after it.
      return RunMode::Full;
  }
}

int SaverShell::RunShell() {
  if (!canRun) return 0;
  switch (mode) {
    case RunMode::Config:
      ShowConfigDialog(mainWindow);
      break;
    case RunMode::ChangePassword:
      ChangePassword();
      break;
    case RunMode::Preview:
    case RunMode::Test:
    case RunMode::Full:
      ReadSettingsFromRegistry(&settings);
      ReadExtraSettings();
      // The requested mode may not exist on this machine, so the choice actually made is written
      // back and later code reads the real size, depth and multisampling from settings.
      devices.SelectDisplayMode(static_cast<int>(settings.Width), static_cast<int>(settings.Height),
                                static_cast<int>(settings.BitCount), static_cast<int>(settings.FSAA));
      settings.Width = devices.choice.width;
      settings.Height = devices.choice.height;
      settings.BitCount = FormatBitCount(devices.choice.format);
      settings.FSAA = devices.choice.multisampleType;
      RunSaver();
      // In full mode the windows on further monitors are owned by mainWindow, so Windows destroys
      // them along with it.
      DestroyWindow(mainWindow);
      break;
  }
  return 0;
}

// ---- Frame loop ----

void SaverShell::RunSaver() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  isWin9x = GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
  if (mode == RunMode::Full && isWin9x) PreparePasswordCheck();

  // No window means no input could ever end the run: end it now instead of looping forever.
  if (mainWindow == nullptr) return;

  if (mode != RunMode::Preview) {
    int result = CreateDevice(mainWindow);
    if (result == 1) {
      MessageBoxA(mainWindow, "Cant get Desktop DisplayMode.", "Error!", MB_ICONERROR);
      return;
    }
    if (result == 2) {
      MessageBoxA(mainWindow, "Could not find any compatible Direct3D\ndevices.", "Error!", MB_ICONERROR);
      return;
    }
    // Loading pumps no messages, so each step first looks whether the run was asked to end
    // meanwhile; the request stays queued, and the loop below ends the run with it at once.
    if (!QuitRequested()) LoadDigitTextures();
    if (!QuitRequested()) LoadScene(device);
    if (!QuitRequested()) {
      AfterSceneLoaded(device);
      StartSound();
      log->LogLine("All Data Was Loaded.");
    }
  }

  SetTimer(mainWindow, kFrameRateTimer, 1000, nullptr);
  lastFrameTime = timeGetTime();
  MSG message = {};
  while (message.message != WM_QUIT && !quit) {
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    } else if (mode != RunMode::Preview) {
      DoFrame();
    }
    Sleep(2);
  }
  // A loop ended by WM_CLOSE or WM_DESTROY still owes the release sequence: without it the
  // device, the textures and the gamma ramp would outlive the run.
  if (device != nullptr) ShutdownSaver();
}

HRESULT SaverShell::DoFrame() {
  if (device == nullptr) return E_FAIL;
  DWORD now = timeGetTime();
  // With the last time at 0xFFFFFFFB and now at 5, the difference is 10. A clock 3 ms behind gives
  // 0xFFFFFFFD, which the test below turns into 0.
  DWORD difference = now - lastFrameTime;
  lastFrameTime = timeGetTime();
  // Unsigned arithmetic survives the counter's wrap; a clock that went back counts as no time.
  float elapsed = difference < 0x80000000u ? static_cast<float>(difference) : 0.0f;

  HRESULT hr = device->TestCooperativeLevel();
  if (FAILED(hr)) {
    // A device that is lost but not yet ready for Reset fails with another code; the frame is
    // skipped and the next call asks again. Even after a successful reset this call returns the
    // failure, and drawing resumes with the following frame.
    if (hr == D3DERR_DEVICENOTRESET) {
      log->LogLine("Device was lost.");
      log->LogLine("Try to restore.");
      ResetDevice();
      log->LogLine("Restore state to complete.");
      log->LogLine("");
    }
    return hr;
  }
  // A refused reset is tried again on the next frame, as a lost device's is.
  if (windowResized) windowResized = !ResetDevice();
  FrameMove(device, elapsed);
  RenderFrame(device);
  // Starting from 1, the value is 0 after an odd number of frames and 1 after an even number;
  // VerifyPassword reads it to decide on one extra Present.
  presentParity = 1 - presentParity;
  frameCounter += 1;
  return 0;
}

bool SaverShell::ResetDevice() {
  ReleaseDeviceObjects();
  const bool reset = SUCCEEDED(device->Reset(&presentParameters));
  if (reset) {
    InitPool(device, mainWindow);  // screen-space quads follow the new viewport
    RestoreDeviceObjects(device);
  }
  SetDeviceStates(device);
  presentParity = 1;
  // Restarting the clock keeps the duration of the reset out of the next frame's elapsed time.
  lastFrameTime = timeGetTime();
  return reset;
}

// The window procedure returns this result as the message's answer. In preview and the dialog
// modes the request is ignored with 0.
int SaverShell::RequestExit() {
  if (mode != RunMode::Test && mode != RunMode::Full) return 0;
  if (mode == RunMode::Full && isWin9x && verifyPassword != nullptr && !VerifyPassword()) {
    SetCursor(nullptr);
    // After a refused password the grace count is used up: the next counted mouse move takes it to
    // -1 and asks again at once, unlike the 30 moves tolerated at the start.
    mouseMoveCountdown = 0;
    presentParity = 1;
    lastFrameTime = timeGetTime();
    return 0;
  }
  ShutdownSaver();
  return 1;
}

// The order matters: the gamma ramp needs a live device, the textures, scene and pool are released
// before the device they were made with, and the device before its Direct3D object. Cleared
// pointers keep RunSaver from repeating the sequence after its loop.
void SaverShell::ShutdownSaver() {
  StopSound();
  if (device != nullptr) {
    D3DGAMMARAMP ramp;
    device->GetGammaRamp(&ramp);
    for (int i = 0; i < 256; ++i) {
      // A linear ramp: entry 0 is 0, entry 1 is 256 and entry 255 is 65280, which fits a WORD.
      ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>(256 * i);
    }
    device->SetGammaRamp(D3DSGR_CALIBRATE, &ramp);
  }
  ReleaseTextures();
  ReleaseScene();
  // The pool's buffers hold the device; release them so the device really goes away.
  ReleasePool();
  if (device != nullptr) {
    device->Release();
    device = nullptr;
  }
  if (devices.d3d != nullptr) {
    devices.d3d->Release();
    devices.d3d = nullptr;
  }
  KillTimer(mainWindow, kFrameRateTimer);
  if (passwordLibrary != nullptr) {
    FreeLibrary(passwordLibrary);
    passwordLibrary = nullptr;
    // The function lives in the library just freed, so its pointer must go with it.
    verifyPassword = nullptr;
  }
  quit = true;
  logFile.CloseLog();
}
