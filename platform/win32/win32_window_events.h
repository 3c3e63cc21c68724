// What the window backends report, in their own terms turned into neutral ones: the message
// queue makes the window messages a Win32 program sees from these, the same way for every kind of
// window. Key codes of SDL and of X11 go through the one table of win32_window_keys.cpp.
#pragma once

#include <windows.h>

namespace win32 {

struct WindowRecord;

enum class MouseButton { Left, Right, Middle };

void DeliverKey(WindowRecord& record, bool down, WPARAM virtualKey, unsigned scancode, bool repeat);
void DeliverButton(WindowRecord& record, MouseButton button, bool down, int x, int y);
void DeliverMotion(WindowRecord& record, WPARAM buttons, int x, int y);
// The client area changed size: the record takes it and the window hears WM_SIZE.
void DeliverResize(WindowRecord& record, int width, int height);
void DeliverExpose(WindowRecord& record);
// The user asked to close the window (its close button, the window manager).
void DeliverClose(WindowRecord& record);
// The display server destroyed the window behind our back (its foreign parent went away).
void DeliverDestroyed(WindowRecord& record);
// One of our windows got or lost the keyboard focus; `programFocused` is whether any of ours
// still has it afterwards.
void DeliverFocus(bool programFocused);
// SIGTERM or SIGINT: the program closes as when its windows are closed.
void DeliverQuitRequest();

// Virtual keys from SDL keycodes and X11 keysyms: one table, so both backends agree.
WPARAM VirtualKeyFromSdl(int keycode);
WPARAM VirtualKeyFromKeySym(unsigned long keysym);

}  // namespace win32
