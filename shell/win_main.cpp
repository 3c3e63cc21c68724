// Program entry: hands control to the application object, or to a plain shell when the
// program was linked without an application of its own.
#include <windows.h>

#include "shell/saver_shell.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand) {
  if (TheApp == nullptr) {
    static SaverShell plainShell;
  }
  TheApp->CreateShell(instance);
  TheApp->RunShell();
  return 0;
}
