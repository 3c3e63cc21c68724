// Test control of MessageBoxA: an observer sees every box and chooses its answer instead of a
// dialog or standard error. Tests install one to check which boxes a Part shows.
#pragma once

#include <functional>

#include <windows.h>

namespace win32 {

using MessageBoxObserver = std::function<int(HWND owner, const char* text, const char* caption, UINT type)>;

// An empty observer restores the normal behaviour.
void SetMessageBoxObserver(MessageBoxObserver observer);

// True when no one can answer a box: BRENNMOOR_UNATTENDED=1, or CI set.
bool IsUnattendedRun();

// The desktop dialog; false when no desktop is available. Defined by the GTK backend.
bool ShowDesktopMessageBox(const char* text, const char* caption, UINT type, int* answer);

}  // namespace win32
