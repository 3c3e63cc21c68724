// commctrl declarations of the Win32 stand-in (the controls themselves are the dialogs' part).
#pragma once

#include "windef.h"

void WINAPI InitCommonControls(void);

// Trackbars (class "msctls_trackbar32"); positions are LPARAMs, ranges MAKELPARAM(min, max).
#define TRACKBAR_CLASSA "msctls_trackbar32"
#define TBS_HORZ 0x0000
#define TBS_NOTICKS 0x0010
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBTRACK 5
