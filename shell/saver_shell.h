// The application framework of the screensaver: command line and run modes, saver windows and
// input, the Direct3D device and the frame loop. The application derives from SaverShell and
// enters only through the virtual hooks below, which are declared in their fixed slot order.
#pragma once

#include <d3d8.h>
#include <stdint.h>
#include <windows.h>

#include "media/texture_manager.h"
#include "settings/saver_settings.h"
#include "shell/device_enumeration.h"
#include "shell/log_file.h"
#include "shell/overlays.h"

enum class RunMode : int { Config, Preview, Full, Test, ChangePassword };

struct MonitorInfo {
  char deviceString[128];   // description of the display device
  char monitorString[128];  // description of its first monitor
  HMONITOR monitor;         // 0 when the device is not attached to the desktop
  RECT screenRect;          // desktop coordinates
  int adapterIndex;         // always -1: no Direct3D adapter is matched to monitors
  HWND window;              // the saver window on this monitor, 0 when none
};

typedef BOOL(WINAPI* VerifyScreenSavePwdProc)(HWND window);

// Window class and title of every window of the program; also how a second start finds the first.
constexpr const char* kSaverWindowClass = "Brennmoor SS";

class SaverShell {
 public:
  static constexpr int kMonitorCapacity = 9;
  static constexpr UINT kPreviewTimer = 1;
  static constexpr UINT kFrameRateTimer = 7;

  SaverShell();
  // Not virtual: a virtual destructor would take a slot before the hooks. Forgets TheApp and the
  // program log when they point here.
  ~SaverShell();

  // ---- Hooks, in the order of their virtual slots ----
  virtual void SetSceneDefaults();
  virtual void ReadExtraSettings();
  virtual void WriteExtraSettings();
  virtual void ResetExtraSettings();
  virtual void InitExtraConfigControls(HWND dialog);
  virtual int HandleExtraConfigMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefaultWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual void StartSound();
  virtual void StopSound();
  virtual void CheckDeviceCaps();
  virtual void SetDeviceStates(IDirect3DDevice8* device);
  virtual void ShowLoadingScreen(IDirect3DDevice8* device);
  virtual int LoadScene(IDirect3DDevice8* device);
  virtual int AfterSceneLoaded(IDirect3DDevice8* device);
  virtual int FrameMove(IDirect3DDevice8* device, float elapsed);
  virtual int RenderFrame(IDirect3DDevice8* device);
  virtual int ReleaseScene();

  // ---- Device reset notifications (after the seventeen slots, so their order is untouched) ----
  // Direct3D 8 refuses Reset while any default-pool resource is alive. When DoFrame finds the
  // device ready to be reset it calls ReleaseDeviceObjects first (release every default-pool
  // object: render targets, depth surfaces), then Reset, then, if Reset succeeded,
  // RestoreDeviceObjects (create them again), and then SetDeviceStates as always. A failed Reset
  // is retried on a later frame, so ReleaseDeviceObjects may run twice without a restore between.
  virtual void ReleaseDeviceObjects();
  virtual void RestoreDeviceObjects(IDirect3DDevice8* device);

  // ---- Entry, run modes and frame loop ----
  void CreateShell(HINSTANCE instance);
  RunMode ParseCommandLine(const char* text);  // also sets parentWindow
  int RunShell();
  void RunSaver();
  HRESULT DoFrame();
  // Release, Reset with presentParameters, restore and set the states again (see above).
  bool ResetDevice();  // false when Reset was refused
  int RequestExit();  // 1 when the saver was shut down
  void ShutdownSaver();

  // ---- Windows, monitors and input ----
  void EnumerateMonitors();
  HRESULT CreateSaverWindows();
  static LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void PreparePasswordCheck();
  bool VerifyPassword();
  void ChangePassword();

  // ---- Device ----
  // 0 = created; 1 = desktop mode unreadable with UseDesktopSettings on; 2 = no device at all.
  int CreateDevice(HWND window);

  // ---- Loading screen and overlays ----
  void LoadDigitTextures();
  void DrawOverlays(IDirect3DDevice8* device);

  // ---- State ----
  bool quit;
  bool canRun;
  HWND parentWindow;
  RunMode mode;
  HINSTANCE instance;
  HWND mainWindow;
  MonitorInfo monitors[kMonitorCapacity];
  int monitorCount;
  HINSTANCE passwordLibrary;
  int previewWait;
  int isWin9x;
  VerifyScreenSavePwdProc verifyPassword;
  SaverSettings settings;
  int SoundEffectsAvailable;
  DeviceEnumeration devices;
  LogFile* log;
  IDirect3DDevice8* device;
  uint8_t overlayRed, overlayGreen, overlayBlue;
  TextureRef digitTextures[kDigitGlyphCount];
  OverlayLayout overlayQuad;
  int presentParity;
  int framesPerSecond;
  int frameCounter;
  DWORD lastFrameTime;  // timeGetTime of the previous frame, kept whole so differences stay exact
  HBITMAP previewBitmap;
  int mouseMoveCountdown;
  D3DPRESENT_PARAMETERS presentParameters;
  bool windowResized;  // the desktop-sized back buffer waits for a Reset at the window's new size
  uint8_t logEnabled;
  LogFile logFile;
};

// The one application object, set by the SaverShell constructor.
extern SaverShell* TheApp;

// Gamma ramp of the GammControl setting (0 ... 255; 100 is linear), the same table for red,
// green and blue.
void FillGammaRamp(int gammControl, D3DGAMMARAMP* ramp);
