// SIGTERM and SIGINT as a request to quit: the handler only records the signal; the message
// queue turns it into WM_CLOSE for the program's windows, and every modal loop of the stand-in
// (dialogs, message boxes) ends as if cancelled, so the program leaves by its own exit path.
#pragma once

namespace win32 {

// Installed by the entry point before the program runs (SDL then leaves the signals to us).
void InstallQuitSignalHandlers();

// Whether a quit signal has arrived in this run (it stays set).
bool QuitSignalled();

// Whether the queue should tell the windows (again): true after a signal, then again every
// 100 ms while the program runs on, since a program may drop a close that came too early (a
// preview still waiting for its host, for one).
bool QuitSignalDue();

}  // namespace win32
