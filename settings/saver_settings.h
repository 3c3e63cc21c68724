// The user's settings record and its storage under the current user's registry key. Booleans
// other than DigClock_24H are 32-bit integers, 0 = false; the registry stores them as 2/1 so
// that a missing value (read as 0) is told apart from false.
#pragma once

#include <stdint.h>
#include <windows.h>

struct SaverSettings {
  int32_t ShowFPS;
  int32_t ExitOnMouseMove;
  int32_t ShowTime;
  int32_t Music;
  int32_t SFX;
  int32_t MusicVolume;
  int32_t Width;
  int32_t Height;
  int32_t BitCount;
  int32_t FSAA;
  int32_t UseDesktopSettings;
  uint8_t DigClock_24H;
  uint8_t GammControl;
};

// Key of every stored setting, under HKEY_CURRENT_USER.
constexpr const char* kSettingsKey = "Software\\ORVANTEK Studio\\3D Brennmoor Screensaver";

// Overlays the stored values on `settings`; missing and zero values keep the field.
void ReadSettingsFromRegistry(SaverSettings* settings);
// Stores all thirteen values, then flushes and closes the key.
void WriteSettingsToRegistry(const SaverSettings& settings);

// Opens (creating it if missing) the settings key with the given access; 0 on failure.
HKEY OpenSettingsKey(REGSAM access);
// The 2/1 boolean encoding: 2 stores true, 1 false; reading leaves `value` alone for anything else.
void ReadRegistryFlag(HKEY key, const char* name, int32_t* value);
void ReadRegistryFlag(HKEY key, const char* name, uint8_t* value);
void WriteRegistryFlag(HKEY key, const char* name, int value);
// Plain numbers: 0 or missing leaves `value` alone.
void ReadRegistryNumber(HKEY key, const char* name, int32_t* value);
void WriteRegistryNumber(HKEY key, const char* name, DWORD value);
