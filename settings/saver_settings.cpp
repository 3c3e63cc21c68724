// Reading and writing the settings record under HKEY_CURRENT_USER, in the value order the
// record's storage has always used.
#include "settings/saver_settings.h"

namespace {

// The stored DWORD, or 0 when the value is missing or cannot be read.
DWORD QueryDword(HKEY key, const char* name) {
  // The buffer holds exactly four bytes, so a longer stored value makes the query fail with an
  // error and reads as missing.
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD type = REG_DWORD;
  // Success alone is not enough, because the query also succeeds for other types that fit: the
  // string "abc" with its terminator is four bytes too, and only the type tells it from a number.
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value) {
    return 0;
  }
  return value;
}

}  // namespace

HKEY OpenSettingsKey(REGSAM access) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // The call creates the key when it is absent, so even a read leaves an empty key behind. The
  // caller owns the returned handle and must close it.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                      &disposition) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

void ReadRegistryFlag(HKEY key, const char* name, int32_t* value) {
  const DWORD stored = QueryDword(key, name);
  if (stored == 2) *value = 1;
  if (stored == 1) *value = 0;
}

void ReadRegistryFlag(HKEY key, const char* name, uint8_t* value) {
  // Starting from the current byte means that an unrecognised number, such as 3, writes the same
  // value back.
  int32_t flag = *value;
  ReadRegistryFlag(key, name, &flag);
  *value = static_cast<uint8_t>(flag);
}

// Non-zero values collapse to true: 5 is stored as 2 and reads back as 1.
void WriteRegistryFlag(HKEY key, const char* name, int value) { WriteRegistryNumber(key, name, value ? 2 : 1); }

void ReadRegistryNumber(HKEY key, const char* name, int32_t* value) {
  const DWORD stored = QueryDword(key, name);
  // A stored 0 cannot replace a non-zero field, so the caller must fill the record with defaults
  // before reading.
  if (stored != 0) *value = static_cast<int32_t>(stored);
}

void WriteRegistryNumber(HKEY key, const char* name, DWORD value) {
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void ReadSettingsFromRegistry(SaverSettings* settings) {
  HKEY key = OpenSettingsKey(KEY_READ);
  // Without a key the record stays as the caller filled it, and no error is reported.
  if (key == nullptr) return;
  ReadRegistryFlag(key, "ShowFPS", &settings->ShowFPS);
  ReadRegistryFlag(key, "DigClock_24H", &settings->DigClock_24H);
  // The gamma is a byte: a stored number keeps only its low 8 bits.
  if (const DWORD gamma = QueryDword(key, "GmCntrl"); gamma != 0) settings->GammControl = static_cast<uint8_t>(gamma);
  ReadRegistryFlag(key, "ShowTime", &settings->ShowTime);
  ReadRegistryFlag(key, "ExitOnMouseMove", &settings->ExitOnMouseMove);
  ReadRegistryFlag(key, "SFX", &settings->SFX);
  ReadRegistryFlag(key, "Music", &settings->Music);
  ReadRegistryNumber(key, "MusicVolume", &settings->MusicVolume);
  ReadRegistryFlag(key, "UseDesktopSettings", &settings->UseDesktopSettings);
  ReadRegistryNumber(key, "Height", &settings->Height);
  ReadRegistryNumber(key, "Width", &settings->Width);
  ReadRegistryNumber(key, "BitCount", &settings->BitCount);
  ReadRegistryNumber(key, "FSAA", &settings->FSAA);
  RegCloseKey(key);
}

void WriteSettingsToRegistry(const SaverSettings& settings) {
  HKEY key = OpenSettingsKey(KEY_WRITE);
  if (key == nullptr) return;
  WriteRegistryFlag(key, "ShowFPS", settings.ShowFPS);
  WriteRegistryFlag(key, "DigClock_24H", settings.DigClock_24H);
  WriteRegistryFlag(key, "ShowTime", settings.ShowTime);
  WriteRegistryFlag(key, "ExitOnMouseMove", settings.ExitOnMouseMove);
  WriteRegistryFlag(key, "SFX", settings.SFX);
  WriteRegistryFlag(key, "Music", settings.Music);
  WriteRegistryFlag(key, "UseDesktopSettings", settings.UseDesktopSettings);
  WriteRegistryNumber(key, "GmCntrl", settings.GammControl);
  WriteRegistryNumber(key, "Height", static_cast<DWORD>(settings.Height));
  WriteRegistryNumber(key, "Width", static_cast<DWORD>(settings.Width));
  WriteRegistryNumber(key, "BitCount", static_cast<DWORD>(settings.BitCount));
  WriteRegistryNumber(key, "FSAA", static_cast<DWORD>(settings.FSAA));
  WriteRegistryNumber(key, "MusicVolume", static_cast<DWORD>(settings.MusicVolume));
  // Closing a key does not wait for the data to reach the disk; the flush does, so it must come
  // while the handle is still open.
  RegFlushKey(key);
  RegCloseKey(key);
}
