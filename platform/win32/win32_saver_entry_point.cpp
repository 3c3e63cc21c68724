// The process entry point of the screensaver: the Windows switches pass to the program as they
// are, XScreenSaver's hack options become a run mode, a host window and settings overrides
// (win32_hack_options.h), and every mode first needs the X display.
#include <windows.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "win32_command_line.h"
#include "win32_hack_options.h"
#include "win32_registry_overrides.h"
#include "win32_window_internal.h"
#include "win32_x11_display.h"

namespace {

const char* ProgramName(const char* path) {
  const char* slash = path != nullptr ? strrchr(path, '/') : nullptr;
  return slash != nullptr ? slash + 1 : (path != nullptr ? path : "brennmoor");
}

bool OpenDisplay(const char* program) {
  if (win32::X11Connection() != nullptr) return true;
  const char* name = getenv("DISPLAY");
  if (name == nullptr || name[0] == '\0') {
    fprintf(stderr, "%s: cannot open display (DISPLAY is not set)\n", program);
  } else {
    fprintf(stderr, "%s: cannot open display \"%s\"\n", program, name);
  }
  return false;
}

// Sets the window layer and the registry up for the hack; the Windows switch it runs as.
bool PrepareHack(const char* program, const win32::HackOptions& options, std::string* modeSwitch) {
  for (const win32::SettingOverride& o : options.overrides) {
    win32::OverrideRegistryValue(win32::kHackSettingsKey, o.name, o.value);
  }
  if (options.target == win32::HackOptions::Target::OwnWindow) {
    win32::SetResizableWindows(true);
    *modeSwitch = "/t";
    return true;
  }
  unsigned long window = options.windowId;
  if (window == 0) window = DefaultRootWindow(win32::X11Connection());
  int width = 0, height = 0;
  if (!win32::X11WindowSize(window, &width, &height)) {
    fprintf(stderr, "%s: there is no window 0x%lx on the display\n", program, window);
    return false;
  }
  win32::SetHostWindow(window);
  *modeSwitch = "/s";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = ProgramName(argc > 0 ? argv[0] : nullptr);
  std::vector<std::string> arguments(argv + 1, argv + argc);
  win32::HackOptions options = win32::ParseHackOptions(arguments, getenv("XSCREENSAVER_WINDOW"));
  switch (options.action) {
    case win32::HackOptions::Action::Help:
      fputs(win32::HackUsage(program).c_str(), stdout);
      return 0;
    case win32::HackOptions::Action::Fail:
      fprintf(stderr, "%s: %s (see %s --help)\n", program, options.error.c_str(), program);
      return 1;
    case win32::HackOptions::Action::Pass:
      if (!OpenDisplay(program)) return 1;
      break;
    case win32::HackOptions::Action::Run: {
      if (!OpenDisplay(program)) return 1;
      std::string modeSwitch;
      if (!PrepareHack(program, options, &modeSwitch)) return 1;
      arguments = {modeSwitch};
      break;
    }
  }
  return win32::RunWinMain(argc > 0 ? argv[0] : nullptr, arguments);
}
