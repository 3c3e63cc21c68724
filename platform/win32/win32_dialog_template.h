// Reading a DLGTEMPLATEEX (the layout of RT_DIALOG resources) into a plain description of the
// dialog and its controls. Every read is bounds-checked; a malformed template is refused.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include <windows.h>

namespace win32 {

struct DialogItemTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  int id = 0;
  std::string className;  // "Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox" or the name given
  std::string text;       // UTF-8
  int textOrdinal = -1;   // resource id given instead of a text (bitmaps of SS_BITMAP statics)
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::string title;
  int fontPointSize = 8;
  std::string fontFace;
  std::vector<DialogItemTemplate> items;
};

bool ParseDialogTemplate(const BYTE* data, size_t size, DialogTemplate* result);

}  // namespace win32
