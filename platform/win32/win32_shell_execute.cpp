// ShellExecuteA with the verb "open": hands the address or file to the desktop's opener
// (xdg-open, or the program named by BRENNMOOR_OPENER) as one argument, never through a shell.
// Unattended runs without an opener named only report what they would open.
#include <shellapi.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/wait.h>

#include <windows.h>

#include "win32_message_box.h"

extern char** environ;

HINSTANCE WINAPI ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                               int showCommand) {
  // Windows reports failure with a value of 32 or less.
  auto result = [](ULONG_PTR code) { return reinterpret_cast<HINSTANCE>(code); };
  if (file == nullptr || file[0] == '\0') return result(ERROR_FILE_NOT_FOUND);
  // SE_ERR_NOASSOC: nothing is associated with another verb here.
  if (operation != nullptr && strcasecmp(operation, "open") != 0) return result(31);

  const char* opener = getenv("BRENNMOOR_OPENER");
  if ((opener == nullptr || opener[0] == '\0') && win32::IsUnattendedRun()) {
    fprintf(stderr, "ShellExecute [open]: %s\n", file);
    return result(33);
  }
  if (opener == nullptr || opener[0] == '\0') opener = "xdg-open";
  char* argv[] = {const_cast<char*>(opener), const_cast<char*>(file), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, opener, nullptr, nullptr, argv, environ) != 0) return result(ERROR_FILE_NOT_FOUND);
  // xdg-open hands over to the browser and exits; waiting keeps no zombie behind.
  int status = 0;
  waitpid(child, &status, 0);
  return result(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 42 : ERROR_FILE_NOT_FOUND);
}
