// Virtual-key codes of SDL keycodes and X11 keysyms. Letters, digits and the space bar have the
// same (Latin-1) codes in both; every other key the program may see is in one table with its
// code in each. Keys that have no virtual key arrive as 0xFF, as Windows reports them.
#include <windows.h>

#include <SDL_keycode.h>
#include <X11/keysym.h>

#include "win32_window_events.h"

namespace win32 {
namespace {

struct KeyCodes {
  WPARAM virtualKey;
  SDL_Keycode sdl;
  unsigned long keysym;
};

constexpr KeyCodes kKeys[] = {
    {VK_ESCAPE, SDLK_ESCAPE, XK_Escape},     {VK_RETURN, SDLK_RETURN, XK_Return},
    {VK_RETURN, SDLK_KP_ENTER, XK_KP_Enter}, {VK_TAB, SDLK_TAB, XK_Tab},
    {VK_BACK, SDLK_BACKSPACE, XK_BackSpace}, {VK_LEFT, SDLK_LEFT, XK_Left},
    {VK_RIGHT, SDLK_RIGHT, XK_Right},        {VK_UP, SDLK_UP, XK_Up},
    {VK_DOWN, SDLK_DOWN, XK_Down},           {VK_SHIFT, SDLK_LSHIFT, XK_Shift_L},
    {VK_SHIFT, SDLK_RSHIFT, XK_Shift_R},     {VK_CONTROL, SDLK_LCTRL, XK_Control_L},
    {VK_CONTROL, SDLK_RCTRL, XK_Control_R},  {VK_MENU, SDLK_LALT, XK_Alt_L},
    {VK_MENU, SDLK_RALT, XK_Alt_R},          {VK_F1, SDLK_F1, XK_F1},
    {VK_F1 + 1, SDLK_F2, XK_F2},             {VK_F1 + 2, SDLK_F3, XK_F3},
    {VK_F1 + 3, SDLK_F4, XK_F4},             {VK_F1 + 4, SDLK_F5, XK_F5},
    {VK_F1 + 5, SDLK_F6, XK_F6},             {VK_F1 + 6, SDLK_F7, XK_F7},
    {VK_F1 + 7, SDLK_F8, XK_F8},             {VK_F1 + 8, SDLK_F9, XK_F9},
    {VK_F1 + 9, SDLK_F10, XK_F10},           {VK_F1 + 10, SDLK_F11, XK_F11},
    {VK_F1 + 11, SDLK_F12, XK_F12},
};

constexpr WPARAM kNoVirtualKey = 0xFF;

// Letters, digits and space: the same codes in SDL and X11.
bool LatinKey(unsigned long code, WPARAM* virtualKey) {
  if (code >= 'a' && code <= 'z') {
    *virtualKey = code - 'a' + 'A';
    return true;
  }
  if ((code >= '0' && code <= '9') || code == ' ') {
    *virtualKey = code;
    return true;
  }
  return false;
}

}  // namespace

WPARAM VirtualKeyFromSdl(int keycode) {
  WPARAM virtualKey = 0;
  if (keycode >= 0 && LatinKey(static_cast<unsigned long>(keycode), &virtualKey)) return virtualKey;
  for (const KeyCodes& key : kKeys) {
    if (key.sdl == keycode) return key.virtualKey;
  }
  return kNoVirtualKey;
}

WPARAM VirtualKeyFromKeySym(unsigned long keysym) {
  WPARAM virtualKey = 0;
  if (LatinKey(keysym, &virtualKey)) return virtualKey;
  for (const KeyCodes& key : kKeys) {
    if (key.keysym == keysym) return key.virtualKey;
  }
  return kNoVirtualKey;
}

}  // namespace win32
