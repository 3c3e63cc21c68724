// The parts of the stand-in's Xlib connection (X11Connection) that windows of every backend share.
#pragma once

namespace win32 {

struct WindowRecord;

// Marks an X11 window with the record's window class, so that other processes' FindWindowA sees
// it, and makes an owned window transient for its owner.
void PublishWindow(const WindowRecord& record, unsigned long x11Window);
// A window of any process on the display with that class property and title; 0 when none.
unsigned long FindX11Window(const char* className, const char* title);
// The size of any X11 window; false when it does not exist (or there is no display).
bool X11WindowSize(unsigned long window, int* width, int* height);

}  // namespace win32
