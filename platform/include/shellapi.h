// shellapi declarations of the Win32 stand-in: opening a document or address.
#pragma once

#include "windef.h"

// Starts the desktop's opener for `file` when the verb is "open" (or null); returns a value
// above 32 on success, as Windows does.
HINSTANCE WINAPI ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                               int showCommand);
