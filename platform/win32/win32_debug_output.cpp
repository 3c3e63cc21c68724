// OutputDebugStringA: with no debugger to receive it, the text goes to standard error, where a
// user who started the program from a terminal (or a service's journal) sees it.
#include <stdio.h>

#include <windows.h>

void WINAPI OutputDebugStringA(LPCSTR outputString) {
  if (outputString == nullptr) return;
  fputs(outputString, stderr);
  fflush(stderr);
}
