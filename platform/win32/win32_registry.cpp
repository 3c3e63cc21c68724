// The registry functions over the file-backed HKEY_CURRENT_USER. Changes wait in this process
// until RegFlushKey or RegCloseKey commits them; queries see the file overlaid with them. The
// file is read when a key is opened or created and after a commit, not on every query: what
// other processes write becomes visible at the next open.
#include <string.h>

#include <mutex>
#include <string>
#include <vector>

#include "win32_registry_file.h"
#include "win32_registry_overrides.h"

namespace {

using win32::registry::Change;

// The object behind an HKEY that OpenOrCreate hands out. It stores only the path and the access
// mask, so two handles to one key see the same pending changes through RegistryState.
struct OpenKey {
  static constexpr uint32_t kMagic = 0x5245474B;  // "REGK"
  uint32_t magic = kMagic;
  std::string path;
  // The rights asked for at open; RegQueryValueExA tests KEY_QUERY_VALUE here, and RegSetValueExA
  // and RegDeleteValueA test KEY_SET_VALUE.
  REGSAM access = 0;
};

// One instance per process, shared by all handles; the other fields are touched only with the
// mutex held.
struct RegistryState {
  std::mutex mutex;
  // Oldest first. FindCurrentValue searches from the back and CommitChanges applies from the
  // front, so in both the latest change to a value wins.
  std::vector<Change> pending;
  win32::registry::Document file;  // as last read
  bool fileRead = false;
  std::vector<Change> overrides;  // SetValue changes that no commit ever writes
};

// A function-local static is built once, on the first call, even when several threads make that
// call together.
RegistryState& State() {
  static RegistryState state;
  return state;
}

bool IsCurrentUser(HKEY key) { return key == HKEY_CURRENT_USER; }

// Returns null for HKEY_CURRENT_USER as well as for bad handles, so a caller that accepts the root
// has to test IsCurrentUser itself.
OpenKey* AsOpenKey(HKEY key) {
  if (key == nullptr || IsCurrentUser(key)) return nullptr;
  const auto raw = reinterpret_cast<ULONG_PTR>(key);
  // Predefined roots are sign-extended numbers, not addresses: HKEY_LOCAL_MACHINE is
  // 0xFFFFFFFF80000002, and clearing its low byte gives 0xFFFFFFFF80000000. They must be caught
  // before the magic test reads through the pointer.
  if ((raw & ~0xFFull) == 0xFFFFFFFF80000000ull) return nullptr;  // another predefined root
  auto* open = reinterpret_cast<OpenKey*>(key);
  return open->magic == OpenKey::kMagic ? open : nullptr;
}

// The path below HKEY_CURRENT_USER of `subKey` under `key`; false for other roots.
bool ResolvePath(HKEY key, LPCSTR subKey, std::string* path) {
  std::string base;
  if (IsCurrentUser(key)) {
    base.clear();
  } else if (const OpenKey* open = AsOpenKey(key)) {
    base = open->path;
  } else {
    return false;
  }
  // Outer backslashes are dropped so that paths compare equal: under a handle for Software,
  // "\Demo\" gives Software\Demo. A null or empty subKey yields the handle's own path.
  std::string relative = subKey != nullptr ? subKey : "";
  while (!relative.empty() && relative.front() == '\\') relative.erase(0, 1);
  while (!relative.empty() && relative.back() == '\\') relative.pop_back();
  *path = base.empty() ? relative : relative.empty() ? base : base + "\\" + relative;
  return true;
}

// The file as last read, read now when a key open or a commit made it stale. Caller holds the lock.
const win32::registry::Document& File(RegistryState& state) {
  if (!state.fileRead) {
    // Only the document is kept: a missing file gives no keys, a damaged one those before the
    // damage.
    state.file = win32::registry::LoadRegistryFile(win32::registry::RegistryFilePath()).document;
    state.fileRead = true;
  }
  return state.file;
}

// A pending change of any kind proves its key and the keys above it, because the commit adds the
// key for each change: one for Software\Demo\View makes Software\Demo exist. Caller holds the
// lock.
bool KeyExists(RegistryState& state, const std::string& path) {
  for (const Change& change : state.pending) {
    if (win32::registry::KeyIsAtOrBelow(change.keyPath, path)) return true;
  }
  return File(state).HasKey(path);
}

// The latest pending change to the value decides; without one the file does. Caller holds the lock.
const win32::registry::Value* FindCurrentValue(RegistryState& state, const std::string& path, const char* name) {
  // A null name and "" both mean the key's default value.
  const char* wanted = name != nullptr ? name : "";
  // Overrides are searched first, so a value the program sets itself is still queued and
  // committed, but queries in this process keep returning the override.
  for (const Change& override : state.overrides) {
    if (strcasecmp(override.keyPath.c_str(), path.c_str()) == 0 && strcasecmp(override.value.name.c_str(), wanted) == 0) {
      return &override.value;
    }
  }
  for (auto change = state.pending.rbegin(); change != state.pending.rend(); ++change) {
    // A CreateKey change has an empty value name and would otherwise match a lookup of the default
    // value.
    if (change->kind == Change::Kind::CreateKey || !win32::registry::SameName(change->keyPath, path) ||
        !win32::registry::SameName(change->value.name, wanted)) {
      continue;
    }
    // A pending delete must end the search with null here; going on to the file would bring the
    // old value back.
    return change->kind == Change::Kind::SetValue ? &change->value : nullptr;
  }
  const win32::registry::Key* key = File(state).FindKey(path);
  return key != nullptr ? win32::registry::FindValue(*key, wanted) : nullptr;
}

// Writes the pending changes of all handles at once. With nothing pending the file is not touched,
// so closing a handle after mere reading costs no write. Caller holds the lock.
LONG Commit(RegistryState& state) {
  if (state.pending.empty()) return ERROR_SUCCESS;
  const LONG status = win32::registry::CommitChanges(win32::registry::RegistryFilePath(), state.pending);
  // A failed commit keeps the changes so that a later flush can still write them.
  if (status == ERROR_SUCCESS) {
    state.pending.clear();
    // The commit merged in what other processes had written, so the cached document is out of
    // date.
    state.fileRead = false;
  }
  return status;
}

LONG OpenOrCreate(HKEY key, LPCSTR subKey, REGSAM desired, bool create, PHKEY result, LPDWORD disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::string path;
  // Under another root, an open reports a missing key and a create reports denied access.
  if (!ResolvePath(key, subKey, &path)) return create ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;

  RegistryState& state = State();
  std::lock_guard lock(state.mutex);
  state.fileRead = false;
  const bool exists = KeyExists(state, path);
  if (!exists && !create) return ERROR_FILE_NOT_FOUND;
  // The key is queued by itself so that it reaches the file even if no value is ever set in it.
  if (!exists) {
    Change change;
    change.kind = Change::Kind::CreateKey;
    change.keyPath = path;
    state.pending.push_back(change);
  }
  if (disposition != nullptr) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  // The caller owns this object through the handle until RegCloseKey deletes it.
  auto* open = new OpenKey;
  open->path = path;
  open->access = desired;
  *result = reinterpret_cast<HKEY>(open);
  return ERROR_SUCCESS;
}

}  // namespace

// The key path is compared as given with resolved paths, so it must omit the root's name and outer
// backslashes.
void win32::OverrideRegistryValue(const std::string& keyPath, const std::string& name, DWORD value) {
  Change change;
  change.kind = Change::Kind::SetValue;
  change.keyPath = keyPath;
  change.value.name = name;
  change.value.type = REG_DWORD;
  change.value.number = value;
  RegistryState& state = State();
  std::lock_guard lock(state.mutex);
  // FindCurrentValue takes the first match, so an older override left in the list would hide the
  // new one.
  std::erase_if(state.overrides, [&](const Change& c) {
    return strcasecmp(c.keyPath.c_str(), keyPath.c_str()) == 0 && strcasecmp(c.value.name.c_str(), name.c_str()) == 0;
  });
  state.overrides.push_back(change);
}

// The reserved, className, options and security arguments have no effect.
LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className,
                               DWORD options, REGSAM desired, const SECURITY_ATTRIBUTES* security,
                               PHKEY result, LPDWORD disposition) {
  return OpenOrCreate(key, subKey, desired, true, result, disposition);
}

LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
  return OpenOrCreate(key, subKey, desired, false, result, nullptr);
}

// With null data only type and size are returned. A short buffer gets ERROR_MORE_DATA, with the
// needed size stored and nothing copied: "abc" needs 4 bytes, so room for 3 fails and sets
// *dataSize to 4.
LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                                LPBYTE data, LPDWORD dataSize) {
  std::string path;
  if (!ResolvePath(key, nullptr, &path)) return ERROR_INVALID_HANDLE;
  if (const OpenKey* open = AsOpenKey(key); open != nullptr && (open->access & KEY_QUERY_VALUE) == 0) {
    return ERROR_ACCESS_DENIED;
  }
  if (data != nullptr && dataSize == nullptr) return ERROR_INVALID_PARAMETER;

  RegistryState& state = State();
  std::lock_guard lock(state.mutex);
  // The pointer leads into the shared state, so the lock is held until the bytes are copied out.
  const win32::registry::Value* value = FindCurrentValue(state, path, valueName);
  if (value == nullptr) return ERROR_FILE_NOT_FOUND;

  BYTE bytes[4];
  const BYTE* source = bytes;
  DWORD size = 4;
  if (value->type == REG_DWORD) {
    memcpy(bytes, &value->number, 4);
  } else {
    source = reinterpret_cast<const BYTE*>(value->text.c_str());
    size = static_cast<DWORD>(value->text.size() + 1);  // with its terminator, as Windows counts
  }
  if (type != nullptr) *type = value->type;
  if (dataSize == nullptr) return ERROR_SUCCESS;
  // The same variable carries the room in and the size out, so the room is saved before it is
  // overwritten.
  const DWORD room = *dataSize;
  *dataSize = size;
  if (data == nullptr) return ERROR_SUCCESS;
  if (room < size) return ERROR_MORE_DATA;
  memcpy(data, source, size);
  return ERROR_SUCCESS;
}

// Accepts only REG_DWORD and REG_SZ, the two types the file can hold. The change is queued, and
// queries see it before it is committed.
LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type,
                              const BYTE* data, DWORD dataSize) {
  const OpenKey* open = AsOpenKey(key);
  if (open == nullptr) return IsCurrentUser(key) ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE;
  if ((open->access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
  if (data == nullptr && dataSize > 0) return ERROR_INVALID_PARAMETER;

  Change change;
  change.kind = Change::Kind::SetValue;
  change.keyPath = open->path;
  change.value.name = valueName != nullptr ? valueName : "";
  change.value.type = type;
  if (type == REG_DWORD) {
    // With the null check above, a size of exactly 4 also ensures that data is not null for the
    // copy.
    if (dataSize != 4) return ERROR_INVALID_PARAMETER;
    memcpy(&change.value.number, data, 4);
  } else if (type == REG_SZ) {
    // The text ends at its terminator or at the end of the data, whichever comes first.
    const auto* text = reinterpret_cast<const char*>(data);
    change.value.text.assign(text, strnlen(text != nullptr ? text : "", dataSize));
  } else {
    return ERROR_INVALID_PARAMETER;
  }
  RegistryState& state = State();
  std::lock_guard lock(state.mutex);
  state.pending.push_back(change);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR valueName) {
  const OpenKey* open = AsOpenKey(key);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  if ((open->access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
  RegistryState& state = State();
  std::lock_guard lock(state.mutex);
  // The check uses the overlaid view, so a value set but not yet committed can be deleted too.
  if (FindCurrentValue(state, open->path, valueName) == nullptr) return ERROR_FILE_NOT_FOUND;
  Change change;
  change.kind = Change::Kind::DeleteValue;
  change.keyPath = open->path;
  change.value.name = valueName != nullptr ? valueName : "";
  state.pending.push_back(change);
  return ERROR_SUCCESS;
}

// The handle is only validated; the flush writes the pending changes of every key, not just this
// one.
LSTATUS WINAPI RegFlushKey(HKEY key) {
  if (!IsCurrentUser(key) && AsOpenKey(key) == nullptr) return ERROR_INVALID_HANDLE;
  RegistryState& state = State();
  std::lock_guard lock(state.mutex);
  return Commit(state);
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
  if (IsCurrentUser(key)) return ERROR_SUCCESS;
  OpenKey* open = AsOpenKey(key);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  open->magic = 0;
  delete open;
  RegistryState& state = State();
  std::lock_guard lock(state.mutex);
  // The handle is already gone, so an error here means that the changes were not written. They
  // stay pending for the next flush or close.
  return Commit(state);
}
