// Umbrella header of the Win32 stand-in: the subset of the Windows API the program uses.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "unknwn.h"
#include "winbase.h"
#include "wingdi.h"
#include "winuser.h"
#include "winreg.h"
#include "winnls.h"
#include "mmsystem.h"
