// XScreenSaver's way of starting a screensaver ("hack" options such as --root, --window-id ID,
// --no-music) translated into what the program knows: a Windows run-mode switch, the window to
// draw into, and registry values that override the user's settings for this run only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace win32 {

struct SettingOverride {
  std::string name;  // value name under the program's settings key
  DWORD value;
};

struct HackOptions {
  enum class Action { Pass, Run, Help, Fail };
  enum class Target { Root, WindowId, OwnWindow };
  // Pass: no hack option at all, the arguments go to the program as they are (Windows switches).
  Action action = Action::Pass;
  Target target = Target::OwnWindow;
  unsigned long windowId = 0;  // Target::WindowId, or Root with $XSCREENSAVER_WINDOW
  std::vector<SettingOverride> overrides;
  std::string error;  // Fail: what is wrong, for the user
};

// `xscreensaverWindow` is $XSCREENSAVER_WINDOW (NULL when unset): with --root, its window.
HackOptions ParseHackOptions(const std::vector<std::string>& arguments, const char* xscreensaverWindow);

// The usage text of --help.
std::string HackUsage(const char* program);

// Registry key, below HKEY_CURRENT_USER, that holds the program's settings.
extern const char kHackSettingsKey[];

}  // namespace win32
