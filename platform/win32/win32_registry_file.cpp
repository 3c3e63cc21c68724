// HKEY_CURRENT_USER as a text file in the .reg export syntax. Readers need no lock because the
// file is only ever replaced by rename; writers serialise read-modify-write with flock on a
// lock file beside it, so two processes writing at once both keep their values.
#include "win32_registry_file.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <unordered_map>

namespace win32::registry {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kRoot = "HKEY_CURRENT_USER";

// Folds only A to Z, whatever the locale, so bytes of non-ASCII characters must match exactly.
char FoldedChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Line breaks have to be escaped because the format is read line by line: a raw line feed inside a
// value would end its line early. Each escape here needs its counterpart in ReadQuoted.
std::string EscapeText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Reads a quoted string starting at text[*pos] == '"'; leaves *pos after the closing quote.
bool ReadQuoted(std::string_view text, size_t* pos, std::string* out) {
  if (*pos >= text.size() || text[*pos] != '"') return false;
  out->clear();
  for (size_t i = *pos + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    if (c == '\\') {
      // Stepping onto the escaped character here keeps an escaped quote from being taken for the
      // closing one. A backslash at the very end, or before an unknown character, makes the string
      // invalid.
      if (++i >= text.size()) return false;
      switch (text[i]) {
        case '\\': *out += '\\'; break;
        case '"': *out += '"'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        default: return false;
      }
      continue;
    }
    *out += c;
  }
  return false;
}

// Takes exactly the eight digits that FormatDocument writes, in either case: "0000001f" gives 1 *
// 16 + 15 = 31. On failure *number is left alone.
bool ParseHex8(std::string_view digits, DWORD* number) {
  if (digits.size() != 8) return false;
  DWORD value = 0;
  for (char c : digits) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    value = value << 4 | static_cast<DWORD>(digit);
  }
  *number = value;
  return true;
}

// Accepts "name"=dword:0000001f and "name"="text", with no spaces around the equals sign. Other
// .reg forms, such as hex: data or @ for the default value, fail, and ParseDocument then treats
// the file as damaged from that line.
bool ParseValueLine(std::string_view line, Value* value) {
  size_t pos = 0;
  if (!ReadQuoted(line, &pos, &value->name)) return false;
  if (pos >= line.size() || line[pos] != '=') return false;
  ++pos;
  const std::string_view rest = line.substr(pos);
  if (rest.substr(0, 6) == "dword:") {
    value->type = REG_DWORD;
    return ParseHex8(rest.substr(6), &value->number);
  }
  value->type = REG_SZ;
  // Nothing may follow the closing quote; trailing characters make the line invalid.
  return ReadQuoted(line, &pos, &value->text) && pos == line.size();
}

// [HKEY_CURRENT_USER] gives "" and [HKEY_CURRENT_USER\Software\Demo] gives Software\Demo. Other
// roots are refused.
bool ParseKeyLine(std::string_view line, std::string* path) {
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
  std::string_view inner = line.substr(1, line.size() - 2);
  // A shorter inner text fails this comparison by its length, so the prefix removed next is known
  // to be there.
  if (!SameName(inner.substr(0, kRoot.size()), kRoot)) return false;
  inner.remove_prefix(kRoot.size());
  // Without this test a longer root name that merely begins with HKEY_CURRENT_USER would be
  // accepted.
  if (!inner.empty() && inner.front() != '\\') return false;
  if (!inner.empty()) inner.remove_prefix(1);
  *path = std::string(inner);
  return true;
}

// A replaced value keeps its place in the key and the first spelling of its name, so a rewrite
// changes as little of the file as possible.
void SetValue(Key& key, const Value& value) {
  for (Value& existing : key.values) {
    if (SameName(existing.name, value.name)) {
      const std::string keepName = existing.name;
      existing = value;
      existing.name = keepName;
      return;
    }
  }
  key.values.push_back(value);
}

// A missing value is no error: another process may have deleted it between the queuing of the
// change and its commit.
void DeleteValue(Key& key, std::string_view name) {
  for (size_t i = 0; i < key.values.size(); ++i) {
    if (SameName(key.values[i].name, name)) {
      key.values.erase(key.values.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// write may take only part of the text, so the loop goes on from what was accepted. A result of
// zero counts as failure, since retrying it could loop forever.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A missing file returns true with empty text and *exists false; other failures, such as denied
// permission, return false. LockedCommit relies on the difference: it may start a new file in the
// first case but must give up in the second.
bool ReadWholeFile(const std::string& path, std::string* text, bool* exists) {
  *exists = false;
  text->clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR;  // no such file, or no such folder
  *exists = true;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    text->append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

// Creates the folders above the last slash and not the final name: /a/b/c.reg makes /a and /a/b.
// The search starts at 1 to skip the root's slash, and a folder that already exists is fine.
bool MakeDirectories(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string directory = path.substr(0, slash);
    if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// A bare file name gives "." and a file directly under the root gives "/", so the result can be
// opened as a folder in both cases.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A rename is a change to the folder, so the folder needs its own fsync for the new file to
// survive a power cut. Errors are ignored because the replacement has already happened by then.
void SyncDirectory(const std::string& path) {
  const int fd = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// Keeps the damaged original under the first free name "<file>.damaged", "<file>.damaged.2" ...
bool KeepDamagedCopy(const std::string& path, const std::string& text) {
  // After 999 taken names this gives up and returns false, and the commit then stops with the
  // damaged file still in place.
  for (int n = 1; n < 1000; ++n) {
    const std::string name = path + ".damaged" + (n == 1 ? std::string() : "." + std::to_string(n));
    // O_EXCL makes the test for a free name and its creation one step, so an earlier copy is not
    // overwritten.
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // The copy must be on disk before success is reported, because the caller goes on to replace
    // the original.
    const bool written = WriteAll(fd, text) && fsync(fd) == 0;
    close(fd);
    if (written) fprintf(stderr, "registry: kept the damaged file as %s\n", name.c_str());
    return written;
  }
  return false;
}

// Shared by LoadRegistryFile and LockedCommit. exchange returns the old value, so only the first
// of them to find a problem prints it.
std::atomic<bool> g_damageReported{false};

// $HOME, else the user database's home folder (a service started without HOME still finds its
// own user's folder rather than a place every user shares); "" when neither knows one.
std::string HomeFolder() {
  const char* home = getenv("HOME");
  // A relative HOME is ignored; it would make the file's place depend on the current folder.
  if (home != nullptr && home[0] == '/') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, and only a null found shows that. The
  // folder string lies in buffer, and the returned std::string copies it before buffer goes away.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return std::string();
}

}  // namespace

// Byte by byte: a name may hold a zero byte, which the C string functions would stop at.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldedChar(a[i]) != FoldedChar(b[i])) return false;
  }
  return true;
}

Key* Document::FindKey(std::string_view path) {
  for (Key& key : keys) {
    if (SameName(key.path, path)) return &key;
  }
  return nullptr;
}

// The cast is sound because the non-const overload changes nothing; it only returns a pointer that
// can be written through.
const Key* Document::FindKey(std::string_view path) const {
  return const_cast<Document*>(this)->FindKey(path);
}

bool KeyIsAtOrBelow(std::string_view keyPath, std::string_view path) {
  if (path.empty()) return true;
  if (SameName(keyPath, path)) return true;
  // The backslash test separates children from longer names: for Software\Demo, of 13 characters,
  // Software\Demo\View has a backslash at index 13, but Software\Demo2 has a 2 there.
  return keyPath.size() > path.size() && keyPath[path.size()] == '\\' && SameName(keyPath.substr(0, path.size()), path);
}

// A file need not list parent keys: a lone section for Software\Demo also makes Software exist.
bool Document::HasKey(std::string_view path) const {
  for (const Key& key : keys) {
    if (KeyIsAtOrBelow(key.path, path)) return true;
  }
  return path.empty();  // the root always exists
}

// The reference points into the keys vector and may dangle after the next AddKey, so use it before
// adding another key.
Key& Document::AddKey(std::string_view path) {
  if (Key* key = FindKey(path)) return *key;
  keys.push_back(Key{std::string(path), {}});
  return keys.back();
}

const Value* FindValue(const Key& key, std::string_view name) {
  for (const Value& value : key.values) {
    if (SameName(value.name, name)) return &value;
  }
  return nullptr;
}

namespace {

// Folds as SameName does, so two names get the same hash key exactly when SameName calls them
// equal.
std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = FoldedChar(c);
  return folded;
}

// Builds the document line by line with every key and value found by hash, so a file of n lines
// is read in time proportional to n.
class DocumentBuilder {
 public:
  explicit DocumentBuilder(Document* document) : document_(document) {}

  void EnterKey(std::string_view path) {
    // The index stored for a new key is the current count, the place it is about to take. A
    // section that appears again finds its first index, so its values join the earlier key.
    auto [found, added] = keys_.try_emplace(FoldedName(path), document_->keys.size());
    if (added) {
      document_->keys.push_back(Key{std::string(path), {}});
      values_.emplace_back();
    }
    current_ = found->second;
  }
  bool InKey() const { return current_ != kNone; }
  // Same rule as SetValue: a later line replaces the value and keeps the first spelling.
  void SetValue(Value value) {
    // Needs a current key: before the first EnterKey current_ is kNone, far outside the vector.
    // ParseDocument checks InKey first.
    Key& key = document_->keys[current_];
    auto [found, added] = values_[current_].try_emplace(FoldedName(value.name), key.values.size());
    if (added) {
      key.values.push_back(std::move(value));
    } else {
      value.name = key.values[found->second].name;
      key.values[found->second] = std::move(value);
    }
  }

 private:
  static constexpr size_t kNone = ~size_t(0);
  // Not owned; it must outlive the builder. The maps hold indexes into it rather than pointers,
  // since its vectors move their elements as they grow.
  Document* document_;
  std::unordered_map<std::string, size_t> keys_;
  // One map per key, in the same order as the document's keys, so current_ indexes both.
  std::vector<std::unordered_map<std::string, size_t>> values_;
  size_t current_ = kNone;
};

}  // namespace

// Stops at the first bad line and returns what came before it, with damaged set. Empty text is a
// valid empty document, although it has no header.
ParseResult ParseDocument(std::string_view text) {
  ParseResult result;
  if (text.empty()) return result;
  DocumentBuilder builder(&result.document);
  bool headerSeen = false;
  size_t lineNumber = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    ++lineNumber;
    const size_t end = text.find('\n', pos);
    // Every line we write ends with a line feed; a last line without one was cut short.
    if (end == std::string_view::npos) {
      result.damaged = true;
      result.line = lineNumber;
      return result;
    }
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Files saved with CR LF line ends are accepted too.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    bool valid = true;
    // The header must be the very first line; even a blank line or a comment before it counts as
    // damage.
    if (!headerSeen) {
      valid = line == kHeader;
      headerSeen = valid;
    } else if (line.empty() || line.front() == ';') {
      // blank lines and comments
    } else if (line.front() == '[') {
      std::string path;
      valid = ParseKeyLine(line, &path);
      if (valid) builder.EnterKey(path);
    } else {
      Value value;
      // A value line before any key line has nowhere to go and counts as damage. The order of the
      // two tests also skips parsing in that case.
      valid = builder.InKey() && ParseValueLine(line, &value);
      if (valid) builder.SetValue(std::move(value));
    }
    if (!valid) {
      result.damaged = true;
      result.line = lineNumber;
      return result;
    }
  }
  return result;
}

// Writes only what the model holds, so comments and extra blank lines added by hand disappear at
// the next commit.
std::string FormatDocument(const Document& document) {
  std::string text(kHeader);
  text += "\n";
  for (const Key& key : document.keys) {
    text += "\n[";
    text += kRoot;
    if (!key.path.empty()) text += "\\" + key.path;
    text += "]\n";
    for (const Value& value : key.values) {
      text += "\"" + EscapeText(value.name) + "\"=";
      if (value.type == REG_DWORD) {
        // The text takes 15 bytes: 6 for the prefix, 8 digits and the terminator.
        char number[16];
        snprintf(number, sizeof number, "dword:%08x", value.number);
        text += number;
      } else {
        text += "\"" + EscapeText(value.text) + "\"";
      }
      text += "\n";
    }
  }
  return text;
}

std::string RegistryFilePath() {
  const char* explicitPath = getenv("BRENNMOOR_REGISTRY_FILE");
  // This path is used as given, even a relative one, whereas XDG_CONFIG_HOME counts only when
  // absolute.
  if (explicitPath != nullptr && explicitPath[0] != '\0') return explicitPath;
  const char* config = getenv("XDG_CONFIG_HOME");
  std::string base;
  if (config != nullptr && config[0] == '/') {
    base = config;
  } else {
    const std::string home = HomeFolder();
    // The empty path reads as a missing file in LoadRegistryFile and is refused by Commit, so
    // without a home folder the settings last only for the run.
    if (home.empty()) return std::string();
    base = home + "/.config";
  }
  return base + "/brennmoor/registry.reg";
}

ParseResult LoadRegistryFile(const std::string& path) {
  std::string text;
  bool exists = false;
  ParseResult result;
  if (!ReadWholeFile(path, &text, &exists)) {
    // An unreadable file yields an empty document with damaged set and line left at 0, since no
    // line was reached.
    result.damaged = true;
    if (!g_damageReported.exchange(true)) {
      fprintf(stderr, "registry: cannot read %s: %s; using no stored values\n", path.c_str(), strerror(errno));
    }
    return result;
  }
  result = ParseDocument(text);
  if (result.damaged && !g_damageReported.exchange(true)) {
    fprintf(stderr, "registry: %s is damaged at line %zu; using the values before it\n", path.c_str(),
            result.line);
  }
  return result;
}

namespace {

// Why a commit failed: the step and the system's reason, for the one line that reports it.
struct CommitFailure {
  LONG status = ERROR_SUCCESS;
  std::string what;
  int error = 0;
};

// Reads errno, so call it right after the failing step, before a close or unlink can change the
// value.
CommitFailure Failed(LONG status, std::string what) { return CommitFailure{status, std::move(what), errno}; }

// Runs while Commit holds the lock. The file is read afresh and the changes go on top, so values
// that other processes wrote since this one last read it are kept.
CommitFailure LockedCommit(const std::string& path, const std::vector<Change>& changes) {
  std::string original;
  bool exists = false;
  if (!ReadWholeFile(path, &original, &exists)) {
    // Unreadable is not the same as empty: never replace it with less than it holds.
    return Failed(ERROR_CANTREAD, "cannot read it");
  }
  ParseResult current = ParseDocument(original);
  if (current.damaged) {
    if (!g_damageReported.exchange(true)) {
      fprintf(stderr, "registry: %s is damaged at line %zu; using the values before it\n", path.c_str(),
              current.line);
    }
    if (!KeepDamagedCopy(path, original)) return Failed(ERROR_CANTWRITE, "cannot keep the damaged copy");
  }
  Document& document = current.document;
  for (const Change& change : changes) {
    // The key is added whatever the kind, so CreateKey needs no branch of its own and a delete
    // also leaves its key in place.
    Key& key = document.AddKey(change.keyPath);
    if (change.kind == Change::Kind::SetValue) SetValue(key, change.value);
    if (change.kind == Change::Kind::DeleteValue) DeleteValue(key, change.value.name);
  }
  const std::string text = FormatDocument(document);
  // The temporary file lies in the same folder because rename replaces a file atomically only
  // within one file system.
  const std::string temporary = path + ".tmp." + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return Failed(ERROR_CANTWRITE, "cannot create " + temporary);
  // The data must reach the disk before the rename; otherwise a power cut could leave the final
  // name on an empty or partial file.
  const bool written = WriteAll(fd, text) && fsync(fd) == 0;
  // Built before close, which may change errno, and returned only when the write failed.
  CommitFailure failure = Failed(ERROR_CANTWRITE, "cannot write " + temporary);
  close(fd);
  if (written) {
    if (rename(temporary.c_str(), path.c_str()) == 0) {
      SyncDirectory(path);
      return CommitFailure{};
    }
    failure = Failed(ERROR_CANTWRITE, "cannot replace it");
  }
  // Reached after a failed write or rename, so no half-finished temporary file is left behind.
  unlink(temporary.c_str());
  return failure;
}

CommitFailure Commit(const std::string& path, const std::vector<Change>& changes) {
  if (path.empty()) return CommitFailure{ERROR_CANTWRITE, "no home folder to keep it in", ENOENT};
  // The folder comes first because the lock file is created in it.
  if (!MakeDirectories(path)) return Failed(ERROR_CANTWRITE, "cannot create its folder");
  // The registry file itself cannot serve as the lock: each commit replaces it by rename, so a
  // writer waiting on the old file and one opening the new file would hold different locks.
  const std::string lockPath = path + ".lock";
  const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) return Failed(ERROR_CANTWRITE, "cannot create " + lockPath);
  // Waits as long as another writer holds the lock; a signal that interrupts the wait only starts
  // it again.
  while (flock(lock, LOCK_EX) != 0) {
    if (errno != EINTR) {
      CommitFailure failure = Failed(ERROR_CANTWRITE, "cannot lock " + lockPath);
      close(lock);
      return failure;
    }
  }
  CommitFailure failure = LockedCommit(path, changes);
  flock(lock, LOCK_UN);
  close(lock);
  return failure;
}

// A caller that ignores the result (as settings dialogs do) would lose the values without a
// word; the line says so once until a commit succeeds again, however often the caller retries.
std::atomic<bool> g_commitFailureReported{false};

}  // namespace

LONG CommitChanges(const std::string& path, const std::vector<Change>& changes) {
  const CommitFailure failure = Commit(path, changes);
  if (failure.status == ERROR_SUCCESS) {
    // Success arms the report again, so a later failure prints a new line.
    g_commitFailureReported = false;
  } else if (!g_commitFailureReported.exchange(true)) {
    fprintf(stderr, "registry: the settings were not saved to %s: %s: %s\n", path.c_str(), failure.what.c_str(),
            strerror(failure.error));
  }
  return failure.status;
}

}  // namespace win32::registry
