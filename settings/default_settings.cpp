// Parser and lookups of the default-settings text. Lines end at CR; every byte of 32 or less
// and every byte from 0x80 up is dropped (so blanks vanish and Windows-1251 comments too),
// and a line ends at its first ";".
#include "settings/default_settings.h"

#include <limits.h>
#include <string.h>

// These three are filled in sequence: ParseDefaultSettings fills the table, then
// ApplyDefaultSettings reads it into the other two. The configuration dialog copies
// DefaultSaverSettings when defaults are restored.
DefaultSettingsTable DefaultSettings;
SaverSettings DefaultSaverSettings;
uint8_t DefaultUseMoreGrass;

namespace {

constexpr int kDefaultSettingsResource = 501;

// Windows-1251 texts of the two messages.
constexpr const char* kBadFormatText =
    "\xED\xE5\xEF\xF0\xE0\xE2\xE8\xEB\xFC\xED\xFB\xE9 \xF4\xEE\xF0\xEC\xE0\xF2 \xF4\xE0\xE9\xEB\xE0 def_settings.txt";
constexpr const char* kMissingKeyText =
    "\xCD\xE5 \xED\xE0\xE9\xE4\xE5\xED \xEF\xE0\xF0\xE0\xEC\xE5\xF2\xF0 \xE2 \xF4\xE0\xE9\xEB\xE5 def_settings.txt";

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The source need not be terminated; the target always is. Longer text is cut to the capacity less
// one.
void CopyText(char* target, const char* source, size_t length) {
  if (length >= kDefaultSettingTextCapacity) length = kDefaultSettingTextCapacity - 1;
  memcpy(target, source, length);
  target[length] = '\0';
}

void LowerCopy(char* target, const char* source) {
  size_t i = 0;
  for (; source[i] != '\0' && i < kDefaultSettingTextCapacity - 1; ++i) target[i] = LowerAscii(source[i]);
  target[i] = '\0';
}

void AddEntry(const char* line, size_t length) {
  // Once the table is full, further entries are dropped without a message.
  if (DefaultSettings.count >= kDefaultSettingCapacity) return;
  DefaultSetting& entry = DefaultSettings.entries[DefaultSettings.count++];
  // Splits at the first equals sign, so "a=b=c" gives key "a" and value "b=c". A line without one
  // is reported, then stored whole as both key and value.
  const char* equals = static_cast<const char*>(memchr(line, '=', length));
  if (equals == nullptr) {
    MessageBoxA(nullptr, kBadFormatText, "", MB_OK);
    CopyText(entry.key, line, length);
    CopyText(entry.value, line, length);
    return;
  }
  CopyText(entry.key, line, static_cast<size_t>(equals - line));
  CopyText(entry.value, equals + 1, length - static_cast<size_t>(equals - line) - 1);
}

// The standard atoi reading (blanks are already gone), kept within int instead of overflowing.
int LeadingNumber(const char* text) {
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // Clamping inside the loop keeps long digit strings from overflowing value. The limit is
    // INT_MAX + 1 so that -2147483648 is still read exactly; a positive number is cut to INT_MAX
    // below.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(value);
}

}  // namespace

void ParseDefaultSettingsText(const BYTE* data, DWORD size) {
  DefaultSettings.count = 0;
  if (data == nullptr) return;
  static char line[65536];
  DWORD pos = 0;
  while (pos < size) {
    size_t length = 0;
    while (pos < size && data[pos] != '\r') {
      // As a signed char, a byte from 0x80 up is negative, so the single test against 32 drops it
      // together with blanks and control characters. A line feed is dropped too, so without a CR
      // "a=1" and "b=2" would join into "a=1b=2".
      const auto byte = static_cast<signed char>(data[pos++]);
      if (byte > 32 && length < sizeof line) line[length++] = static_cast<char>(byte);
    }
    if (pos < size && data[pos] == '\r') ++pos;
    if (pos < size && data[pos] == '\n') ++pos;
    // Cut before the equals sign is sought, so one inside a comment has no effect: "FSAA = 4 ;
    // x=y" is stored as FSAA and 4. A line holding only a comment becomes empty and is skipped.
    if (const void* semicolon = memchr(line, ';', length)) length = static_cast<size_t>(static_cast<const char*>(semicolon) - line);
    if (length > 0) AddEntry(line, length);
  }
}

void ParseDefaultSettings() {
  // Cleared first, so a missing resource leaves an empty table rather than old entries.
  DefaultSettings.count = 0;
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(kDefaultSettingsResource), "CustomData");
  if (resource == nullptr) return;
  HGLOBAL loaded = LoadResource(nullptr, resource);
  if (loaded == nullptr) return;
  ParseDefaultSettingsText(static_cast<const BYTE*>(LockResource(loaded)), SizeofResource(nullptr, resource));
}

// The result lies in a static buffer and holds only until the next call, so copy it if it is
// needed longer. Key and value are both lowercased, and the first of duplicate keys wins. A
// missing key shows a message and gives an empty string.
const char* GetDefaultSetting(const char* key) {
  static char wanted[kDefaultSettingTextCapacity];
  static char candidate[kDefaultSettingTextCapacity];
  static char value[kDefaultSettingTextCapacity];
  LowerCopy(wanted, key != nullptr ? key : "");
  for (int i = 0; i < DefaultSettings.count; ++i) {
    LowerCopy(candidate, DefaultSettings.entries[i].key);
    if (strcmp(candidate, wanted) == 0) {
      LowerCopy(value, DefaultSettings.entries[i].value);
      return value;
    }
  }
  MessageBoxA(nullptr, kMissingKeyText, wanted, MB_OK);
  value[0] = '\0';
  return value;
}

// The value arrives in lower case, so "True" matches as well. Text without leading digits,
// including the empty result for a missing key, gives 0.
int GetDefaultSettingInt(const char* key) {
  const char* value = GetDefaultSetting(key);
  if (strcmp(value, "true") == 0) return 1;
  if (strcmp(value, "false") == 0) return 0;
  return LeadingNumber(value);
}

// Run this after parsing: on an empty table every lookup shows its own message and yields 0.
void ApplyDefaultSettings() {
  DefaultUseMoreGrass = GetDefaultSettingInt("UseMoreGrass") != 0 ? 1 : 0;
  DefaultSaverSettings.DigClock_24H = GetDefaultSettingInt("DigClock_24H") != 0 ? 1 : 0;
  DefaultSaverSettings.ExitOnMouseMove = GetDefaultSettingInt("ExitOnMouseMove");
  DefaultSaverSettings.FSAA = GetDefaultSettingInt("FSAA");
  // Only the low 8 bits are kept, so the text must give a value from 0 to 255.
  DefaultSaverSettings.GammControl = static_cast<uint8_t>(GetDefaultSettingInt("GammControl"));
  DefaultSaverSettings.BitCount = GetDefaultSettingInt("MBitCount");
  DefaultSaverSettings.Height = GetDefaultSettingInt("MH");
  DefaultSaverSettings.Width = GetDefaultSettingInt("MW");
  DefaultSaverSettings.Music = GetDefaultSettingInt("Music");
  DefaultSaverSettings.SFX = GetDefaultSettingInt("SFX");
  DefaultSaverSettings.MusicVolume = GetDefaultSettingInt("MusicVolume");
  DefaultSaverSettings.ShowFPS = GetDefaultSettingInt("ShowFPS");
  DefaultSaverSettings.ShowTime = GetDefaultSettingInt("ShowTime");
  DefaultSaverSettings.UseDesktopSettings = GetDefaultSettingInt("UseDktpSet");
}
