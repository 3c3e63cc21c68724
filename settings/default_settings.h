// The factory defaults: the "CustomData" 501 text of key = value; lines, parsed once into the
// DefaultSettings table and applied to DefaultSaverSettings and DefaultUseMoreGrass.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "settings/saver_settings.h"

constexpr int kDefaultSettingCapacity = 100;
constexpr int kDefaultSettingTextCapacity = 256;  // longer keys and values are cut

struct DefaultSetting {
  char key[kDefaultSettingTextCapacity];    // as written, blanks removed
  char value[kDefaultSettingTextCapacity];
};

struct DefaultSettingsTable {
  DefaultSetting entries[kDefaultSettingCapacity];
  int count;
};

extern DefaultSettingsTable DefaultSettings;
extern SaverSettings DefaultSaverSettings;
extern uint8_t DefaultUseMoreGrass;

// Parses resource "CustomData" 501 into DefaultSettings; a missing resource leaves it empty.
void ParseDefaultSettings();
// Parses the given bytes into DefaultSettings, replacing what it held.
void ParseDefaultSettingsText(const BYTE* data, DWORD size);
// The lower-cased value of the first entry whose key matches without regard to case; "" and a
// message box when there is none. The text stays valid until the next call.
const char* GetDefaultSetting(const char* key);
// 1 for "true", 0 for "false", otherwise the leading decimal number of the value.
int GetDefaultSettingInt(const char* key);
// Fills DefaultSaverSettings and DefaultUseMoreGrass from the table.
void ApplyDefaultSettings();
