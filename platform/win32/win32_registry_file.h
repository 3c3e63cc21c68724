// The text file that holds HKEY_CURRENT_USER: its model, the .reg export syntax it is written
// in, and the locked, atomic update through which every change reaches the disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace win32::registry {

struct Value {
  std::string name;
  DWORD type = REG_DWORD;  // REG_DWORD or REG_SZ
  DWORD number = 0;
  std::string text;
};

struct Key {
  std::string path;  // below HKEY_CURRENT_USER, "" for the root itself
  std::vector<Value> values;
};

// Key and value names compare without regard to ASCII case, as on Windows.
bool SameName(std::string_view a, std::string_view b);

struct Document {
  std::vector<Key> keys;

  Key* FindKey(std::string_view path);
  const Key* FindKey(std::string_view path) const;
  bool HasKey(std::string_view path) const;  // the key itself or any key below it
  Key& AddKey(std::string_view path);
};

const Value* FindValue(const Key& key, std::string_view name);

// True when keyPath is path itself or a key below it (every key is below the root, "").
bool KeyIsAtOrBelow(std::string_view keyPath, std::string_view path);

struct ParseResult {
  Document document;
  bool damaged = false;  // the text holds something after its valid part
  size_t line = 0;       // first line that could not be read (1-based), when damaged
};

// Reads the text as far as it is valid.
ParseResult ParseDocument(std::string_view text);
std::string FormatDocument(const Document& document);

// ${BRENNMOOR_REGISTRY_FILE}, else ${XDG_CONFIG_HOME:-$HOME/.config}/brennmoor/registry.reg, with
// the user database's home folder when HOME is unset; "" when no home folder is known.
std::string RegistryFilePath();

// Reads the current file; a missing file is an empty document. A damaged file is reported on
// standard error once per process.
ParseResult LoadRegistryFile(const std::string& path);

// One change to apply under the lock: set a value, delete one, or only make sure a key exists.
struct Change {
  enum class Kind { CreateKey, SetValue, DeleteValue };
  Kind kind = Kind::CreateKey;
  std::string keyPath;
  Value value;
};

// Locks the file against other writers, re-reads it, applies the changes and replaces it
// atomically (temporary file, fsync, rename). A damaged file is first kept beside the new one.
// Returns ERROR_SUCCESS or a Win32 error code; a failure is reported on standard error, once until
// a commit succeeds again.
LONG CommitChanges(const std::string& path, const std::vector<Change>& changes);

}  // namespace win32::registry
