// Resource functions over the table that tools/rescomp linked into the executable. Handles are
// pointers into that read-only table, so nothing is ever allocated or freed.
#include <strings.h>

#include <windows.h>

#include "win32_resource_table.h"

namespace {

int g_moduleAnchor;

bool IsOwnModule(HMODULE module) {
  return module == nullptr || module == reinterpret_cast<HMODULE>(&g_moduleAnchor);
}

// A resource name or type given as a string "#123" means the integer id 123, as on Windows.
bool ParseNumericName(const char* text, uint64_t* id) {
  if (text[0] != '#' || text[1] == '\0') return false;
  uint64_t value = 0;
  for (const char* p = text + 1; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || value > 0xFFFF) return false;
    value = value * 10 + static_cast<uint64_t>(*p - '0');
  }
  if (value > 0xFFFF) return false;
  *id = value;
  return true;
}

// Matches one name-or-id of a table entry against what the caller passed.
bool Matches(const char* entryName, uint64_t entryId, LPCSTR wanted) {
  if (IS_INTRESOURCE(wanted)) {
    return entryName == nullptr && entryId == reinterpret_cast<ULONG_PTR>(wanted);
  }
  uint64_t id = 0;
  if (ParseNumericName(wanted, &id)) return entryName == nullptr && entryId == id;
  return entryName != nullptr && strcasecmp(entryName, wanted) == 0;
}

}  // namespace

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
  // Only the program's own module is ever asked for.
  return moduleName == nullptr ? reinterpret_cast<HMODULE>(&g_moduleAnchor) : nullptr;
}

HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  const Win32ResourceTable* table = &brennmoor_resource_table;
  if (!IsOwnModule(module) || name == nullptr || type == nullptr || table == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  for (uint64_t i = 0; i < table->count; ++i) {
    const Win32ResourceEntry& entry = table->entries[i];
    if (Matches(entry.typeName, entry.typeId, type) && Matches(entry.name, entry.nameId, name)) {
      return reinterpret_cast<HRSRC>(const_cast<Win32ResourceEntry*>(&entry));
    }
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource) {
  if (!IsOwnModule(module) || resource == nullptr) return nullptr;
  const auto* entry = reinterpret_cast<const Win32ResourceEntry*>(resource);
  return const_cast<uint8_t*>(entry->data);
}

LPVOID WINAPI LockResource(HGLOBAL resourceData) { return resourceData; }

DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) {
  if (!IsOwnModule(module) || resource == nullptr) return 0;
  return static_cast<DWORD>(reinterpret_cast<const Win32ResourceEntry*>(resource)->size);
}

BOOL WINAPI FreeResource(HGLOBAL resourceData) { return FALSE; }
