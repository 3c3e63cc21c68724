// commctrl declarations of the Win32 stand-in (the controls themselves are the dialogs' part).
#pragma once

#include "windef.h"

void WINAPI InitCommonControls(void);
