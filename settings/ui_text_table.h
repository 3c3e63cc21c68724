// The user-interface texts: resource "CustomData" 488, UTF-8 lines of "#key#" followed by the
// key's text. Loaded once at start; dialogs look their texts up by key.
#pragma once

#include <stdint.h>
#include <windows.h>

constexpr int kTextTableCapacity = 200;      // lines; further lines are ignored
constexpr int kTextLineCapacity = 512;       // code units per line; longer lines are cut
constexpr int kAboutLineCount = 7;
constexpr int kAboutLineCapacity = 256;

struct TextTableLines {
  uint16_t lines[kTextTableCapacity][kTextLineCapacity];
  int lengths[kTextTableCapacity];
  char narrow[kTextTableCapacity][kTextLineCapacity + 1];  // low byte of each unit, terminated
  int count;
};

extern TextTableLines TextTable;
extern char AboutLines[kAboutLineCount][kAboutLineCapacity];
extern char ConfigDialogCaption[kTextLineCapacity + 1];

// Loads resource 488 (an empty table when it is missing) and fills AboutLines and the caption.
void LoadTextTable();
// Loads the given bytes instead of the resource.
void LoadTextTableFrom(const BYTE* data, DWORD size);
// The text on the line after the key's "#key#" line, as 8-bit characters; "" when the key is
// not in the table. Keys are ASCII and compare without regard to case.
const char* GetUIText(const char* key);
// The key's text, a blank, the number and "%", e.g. "Gamma Control: 100%". Valid until the next call.
const char* FormatPercentLabel(const char* key, int value);
