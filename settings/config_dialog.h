// The configuration dialog (template 2003): edits the shell's settings and the application's
// extra settings, and writes them to the registry on OK.
#pragma once

#include <windows.h>

// Control ids of template 2003.
enum ConfigControl : int {
  kModeList = 1011,
  kUseDesktopSettingsBox = 1012,
  kVolumeSlider = 1020,
  kMusicBox = 1021,
  kEffectsBox = 1022,
  kVolumeLabel = 1023,
  kShowTimeBox = 1043,
  kShowFpsBox = 1044,
  kExitOnMouseMoveBox = 1045,
  kGammaSlider = 1046,
  kAntialiasingList = 1047,
  kVisitButton = 1061,
  kAboutButton = 1062,
  kRestoreDefaultsButton = 1063,
  kGammaLabel = 1106,
  kClock24hRadio = 1110,
  kClock12hRadio = 1111,
  kMoreGrassBox = 1112,
};

constexpr int kConfigDialogTemplate = 2003;

// Runs the dialog modally over `owner`.
void ShowConfigDialog(HWND owner);
INT_PTR CALLBACK ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
