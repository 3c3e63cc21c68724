// Loader and lookup of the UI text table. The decoder reads the UTF-8 forms the resource uses
// (one, two and three bytes, and the byte-order mark) and never reads past the data.
#include "settings/ui_text_table.h"

#include <stdio.h>
#include <string.h>

TextTableLines TextTable;
char AboutLines[kAboutLineCount][kAboutLineCapacity];
char ConfigDialogCaption[kTextLineCapacity + 1] = "3D Brennmoor Screensaver Configuration";

namespace {

constexpr int kTextTableResource = 488;

uint16_t LowerUnit(uint16_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint16_t>(c - 'A' + 'a') : c; }

// Decodes one character at data[*pos] and advances past it. Returns false for a byte the
// format does not start a character with (a stray continuation byte, a four-byte lead, or a
// sequence cut by the end of the data); that byte is skipped.
bool DecodeCharacter(const BYTE* data, DWORD size, DWORD* pos, uint16_t* code) {
  const DWORD p = *pos;
  const BYTE b0 = data[p];
  if (b0 == 0xEF && p + 2 < size && data[p + 1] == 0xBB && data[p + 2] == 0xBF) {
    *pos = p + 3;
    *code = 0;
    return true;
  }
  if (b0 < 0x80) {
    *pos = p + 1;
    *code = b0;
    return true;
  }
  if ((b0 & 0xF0) == 0xE0 && p + 2 < size) {
    *code = static_cast<uint16_t>((b0 & 0x0F) << 12 | (data[p + 1] & 0x3F) << 6 | (data[p + 2] & 0x3F));
    *pos = p + 3;
    return true;
  }
  if ((b0 & 0xE0) == 0xC0 && p + 1 < size) {
    *code = static_cast<uint16_t>((b0 & 0x1F) << 6 | (data[p + 1] & 0x3F));
    *pos = p + 2;
    return true;
  }
  *pos = p + 1;
  return false;
}

void StoreLine(const uint16_t* units, int length) {
  if (TextTable.count >= kTextTableCapacity) return;
  const int index = TextTable.count++;
  uint16_t* line = TextTable.lines[index];
  memcpy(line, units, static_cast<size_t>(length) * sizeof(uint16_t));
  // Key lines are folded to lower case inside their two '#'.
  if (length > 0 && line[0] == '#') {
    for (int i = 1; i < length - 1; ++i) line[i] = LowerUnit(line[i]);
  }
  TextTable.lengths[index] = length;
  for (int i = 0; i < length; ++i) TextTable.narrow[index][i] = static_cast<char>(line[i] & 0xFF);
  TextTable.narrow[index][length] = '\0';
}

void SplitAboutText(const char* text) {
  memset(AboutLines, 0, sizeof AboutLines);
  int line = 0;
  size_t length = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '%') {
      // Text beyond the seventh line is dropped.
      if (++line >= kAboutLineCount) return;
      length = 0;
    } else if (length + 1 < kAboutLineCapacity) {
      AboutLines[line][length++] = *c;
    }
  }
}

}  // namespace

void LoadTextTableFrom(const BYTE* data, DWORD size) {
  TextTable.count = 0;
  static uint16_t units[kTextLineCapacity];
  DWORD pos = 0;
  while (data != nullptr && pos < size) {
    int length = 0;
    bool lineEnded = false;
    while (pos < size && !lineEnded) {
      uint16_t code = 0;
      if (!DecodeCharacter(data, size, &pos, &code)) continue;
      if (code == '\n') lineEnded = true;
      if (code == 0 || code == '\r' || code == '\n') continue;
      if (length < kTextLineCapacity) units[length++] = code;
    }
    StoreLine(units, length);
  }
  snprintf(ConfigDialogCaption, sizeof ConfigDialogCaption, "%s", GetUIText("screensaver_configuration"));
  SplitAboutText(GetUIText("about_window_text"));
}

void LoadTextTable() {
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(kTextTableResource), "CustomData")) {
    if (HGLOBAL loaded = LoadResource(nullptr, resource)) {
      data = static_cast<const BYTE*>(LockResource(loaded));
      size = SizeofResource(nullptr, resource);
    }
  }
  LoadTextTableFrom(data, size);
}

const char* GetUIText(const char* key) {
  uint16_t wanted[kTextLineCapacity];
  int keyLength = 0;
  for (; key != nullptr && key[keyLength] != '\0' && keyLength < kTextLineCapacity; ++keyLength) {
    wanted[keyLength] = LowerUnit(static_cast<uint8_t>(key[keyLength]));
  }
  // The last line has no text line after it, so it never matches.
  for (int i = 0; i + 1 < TextTable.count; ++i) {
    const uint16_t* line = TextTable.lines[i];
    const int length = TextTable.lengths[i];
    if (length == 0 || line[0] != '#' || length - 1 < keyLength) continue;
    // "#key#" is the key plus two characters; the rule allows a length difference of two.
    const int difference = length > keyLength ? length - keyLength : keyLength - length;
    if (difference > 2) continue;
    if (memcmp(line + 1, wanted, static_cast<size_t>(keyLength) * sizeof(uint16_t)) == 0) {
      return TextTable.narrow[i + 1];
    }
  }
  return "";
}

const char* FormatPercentLabel(const char* key, int value) {
  static char label[kTextLineCapacity + 32];
  snprintf(label, sizeof label, "%s %i%%", GetUIText(key), value);
  return label;
}
