// winuser declarations of the Win32 stand-in (filled as the program needs them).
#pragma once

#include "windef.h"
#include "winerror.h"

#include "winuser_message_box.h"
