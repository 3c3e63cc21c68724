// winbase declarations of the Win32 stand-in (filled as the program needs them).
#pragma once

#include "windef.h"
#include "winerror.h"

// The program's entry point; the stand-in's main() calls it with a Windows-style command line.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
LPSTR WINAPI GetCommandLineA(void);
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
