// A look into the message queue without taking anything (see quit_request.h). Looking also lets
// the platform turn pending events, and on Linux a quit signal, into messages.
#include "shell/quit_request.h"

#include <windows.h>

bool QuitRequested() {
  MSG message;
  return PeekMessageA(&message, nullptr, WM_CLOSE, WM_CLOSE, PM_NOREMOVE) ||
         PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE);
}
