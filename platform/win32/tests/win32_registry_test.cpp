// The file-backed registry: API behaviour, the file's syntax, damaged files, concurrent
// writers and writers killed at random moments.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <windows.h>

#include "tests/support/scratch_folder.h"
#include "win32_registry_file.h"
#include "win32_registry_overrides.h"

namespace {

// Tests a registry kept in a text file, through the Reg* calls and directly through its parser and
// formatter. RegistryTest points BRENNMOOR_REGISTRY_FILE at a file of its own for each test; an
// open takes in the file's contents, sets stay in memory, and a flush or close writes them out.
// The syntax tests need no file and pass text to ParseDocument. The last tests fork writer
// processes on one shared file to check that saves are atomic and that they merge with each other.
constexpr const char* kKey = "Software\\ORVANTEK Studio\\3D Brennmoor Screensaver";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream is closed at the end of the statement, so the whole text is in the file
// when the function returns.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Each test works on a file named after itself. The file is removed before the test rather than
// after it, so leftovers from an earlier run cannot leak in and the result of a failed test can
// still be looked at.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = ScratchPath(std::string(info->name()) + ".reg");
    unlink(path_.c_str());
    unlink((path_ + ".damaged").c_str());
    setenv("BRENNMOOR_REGISTRY_FILE", path_.c_str(), 1);
  }
  void TearDown() override { unsetenv("BRENNMOOR_REGISTRY_FILE"); }

  // Creates the key when it is absent, so even a read-only open succeeds on an empty registry. The
  // caller closes the handle.
  static HKEY Open(REGSAM access) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }

  static void SetDword(HKEY key, const char* name, DWORD value) {
    EXPECT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
  }

  // The value as a fresh reader sees it, or -1 when it is missing.
  static long long QueryDword(const char* name) {
    // A handle opened here reads the file as it is now, so callers check what was really saved and
    // not what another open handle remembers.
    HKEY key = Open(KEY_READ);
    DWORD value = 0;
    DWORD size = 4;
    DWORD type = 0;
    const LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // The wider return type keeps -1 apart from every DWORD, including 0xFFFFFFFF.
    if (status != ERROR_SUCCESS) return -1;
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    return value;
  }

  std::string path_;
};

TEST_F(RegistryTest, ValuesReachTheFileOnCloseAndReadBack) {
  DWORD disposition = 0;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  SetDword(key, "ShowFPS", 2);
  SetDword(key, "MusicVolume", 75);
  const char text[] = "a \"quoted\" \\ text";
  // The size includes the terminating zero, which is why the stored text can be compared as a C
  // string after reading.
  ASSERT_EQ(RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  EXPECT_EQ(access(path_.c_str(), F_OK), -1);  // nothing written before flush or close
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  const std::string file = ReadText(path_);
  EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\ORVANTEK Studio\\3D Brennmoor Screensaver]\n"), std::string::npos);
  EXPECT_NE(file.find("\"ShowFPS\"=dword:00000002\n"), std::string::npos);
  EXPECT_NE(file.find("\"Name\"=\"a \\\"quoted\\\" \\\\ text\"\n"), std::string::npos);

  EXPECT_EQ(QueryDword("showfps"), 2);  // value names ignore case
  EXPECT_EQ(QueryDword("MusicVolume"), 75);
  EXPECT_EQ(QueryDword("Missing"), -1);

  key = Open(KEY_READ);
  char buffer[64];
  // The text takes 18 bytes with its terminating zero, so a 4-byte buffer is too small; the call
  // has to fail and change size from 4 to 18.
  DWORD size = 4;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof text);
  // The size is both input and output, so it must be set to the real buffer size again before the
  // next call.
  size = sizeof buffer;
  ASSERT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_STREQ(buffer, text);
  RegCloseKey(key);
}

// A per-run override (a hack option) hides the stored value from readers and never reaches the
// file, even when the program saves the same value meanwhile. No other test reads "SFX".
TEST_F(RegistryTest, OverrideIsReadButNeverWritten) {
  HKEY key = Open(KEY_WRITE);
  SetDword(key, "SFX", 2);
  RegCloseKey(key);
  // The name is given in lower case on purpose: overrides have to match the stored "SFX" whatever
  // the case.
  win32::OverrideRegistryValue(kKey, "sfx", 1);
  EXPECT_EQ(QueryDword("SFX"), 1);
  key = Open(KEY_WRITE);
  SetDword(key, "SFX", 2);
  SetDword(key, "ShowTime", 2);
  RegCloseKey(key);
  EXPECT_EQ(QueryDword("SFX"), 1);
  const std::string file = ReadText(path_);
  EXPECT_NE(file.find("\"SFX\"=dword:00000002\n"), std::string::npos) << file;
  // The program stores only the value 2 in this test, so a 1 under any name would mean that the
  // override had reached the file.
  EXPECT_EQ(file.find("dword:00000001"), std::string::npos) << file;
}

TEST_F(RegistryTest, AccessRightsAndBadArgumentsAreRefused) {
  HKEY key = Open(KEY_READ);
  DWORD value = 1;
  EXPECT_EQ(RegSetValueExA(key, "ShowFPS", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
            ERROR_ACCESS_DENIED);
  RegCloseKey(key);
  key = Open(KEY_WRITE);
  // A REG_DWORD must be exactly four bytes long, so a size of 2 is refused.
  EXPECT_EQ(RegSetValueExA(key, "ShowFPS", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 2),
            ERROR_INVALID_PARAMETER);
  // The size is plausible here, so the refusal concerns the type REG_BINARY.
  EXPECT_EQ(RegSetValueExA(key, "Blob", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&value), 4),
            ERROR_INVALID_PARAMETER);
  DWORD size = 4;
  // ShowFPS was never stored, because both attempts failed. The answer must still be "access
  // denied" and not "not found", so the access check comes before the lookup.
  EXPECT_EQ(RegQueryValueExA(key, "ShowFPS", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_ACCESS_DENIED);
  RegCloseKey(key);

  HKEY other = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nobody", 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND);
  // This pointer is not null but was never returned by an open, so RegCloseKey has to recognise
  // its own handles instead of following whatever it is given.
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(&value)), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, CreatedKeyCanBeOpenedAndItsParentsExist) {
  // A key without values must be saved too, or the next call would report it as newly created.
  RegCloseKey(Open(KEY_READ));
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);
  // Nobody created this parent by itself; creating the longer path was enough, and the lookup
  // ignores case.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\orvantek studio", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Reading stops at the first bad line and keeps what came before it: after the garbage line the
// valid "Three" is dropped and one value remains. A last line without its line end counts as
// damaged even when its number looks complete. Empty text is a valid empty registry, but any other
// text needs the header.
TEST(RegistryFileSyntax, DamagedTextIsReadAsFarAsItIsValid) {
  const std::string valid =
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"One\"=dword:00000001\n; note\n";
  struct Case {
    const char* name;
    std::string text;
    bool damaged;
    size_t values;
  } cases[] = {
      {"whole", valid + "\"Two\"=\"x\"\n", false, 2},
      {"cut inside a number", valid + "\"Two\"=dword:0000", true, 1},
      {"cut before the line end", valid + "\"Two\"=dword:00000002", true, 1},
      {"unterminated string", valid + "\"Two\"=\"x\n\"Three\"=dword:00000003\n", true, 1},
      {"garbage line", valid + "\x01\x02zzz\n\"Three\"=dword:00000003\n", true, 1},
      {"value before any key", "Windows Registry Editor Version 5.00\n\"One\"=dword:00000001\n", true, 0},
      {"another hive", "Windows Registry Editor Version 5.00\n[HKEY_USERS\\A]\n", true, 0},
      {"no header", "[HKEY_CURRENT_USER\\A]\n", true, 0},
      {"empty", "", false, 0},
  };
  for (const Case& c : cases) {
    const win32::registry::ParseResult result = win32::registry::ParseDocument(c.text);
    EXPECT_EQ(result.damaged, c.damaged) << c.name;
    const win32::registry::Key* key = result.document.FindKey("a");
    // A missing key counts as zero values. The key is written as "A" and looked up as "a", so this
    // depends on the lookup ignoring case as well.
    EXPECT_EQ(key != nullptr ? key->values.size() : 0u, c.values) << c.name;
  }
}

// Keys and values repeated in another case merge into the first spelling, the last value wins;
// many of them were once matched pairwise, which took seconds for a file of a few hundred KB.
TEST(RegistryFileSyntax, RepeatedKeysAndValuesMergeWhateverTheirCase) {
  std::string text = "Windows Registry Editor Version 5.00\n";
  for (int round = 0; round < 2; ++round) {
    // Two rounds of 300 keys with 30 values each make 18000 value lines, which must merge into
    // 9000 values.
    for (int k = 0; k < 300; ++k) {
      text += "[HKEY_CURRENT_USER\\" + std::string(round == 0 ? "Key" : "KEY") + std::to_string(k) + "]\n";
      for (int v = 0; v < 30; ++v) {
        // The round number is the eighth digit, so the first round stores 0 and the second, in
        // capitals, overwrites it with 1.
        text += "\"" + std::string(round == 0 ? "Value" : "VALUE") + std::to_string(v) + "\"=dword:0000000" +
                std::to_string(round) + "\n";
      }
    }
  }
  const win32::registry::ParseResult parsed = win32::registry::ParseDocument(text);
  ASSERT_FALSE(parsed.damaged);
  ASSERT_EQ(parsed.document.keys.size(), 300u);
  const win32::registry::Key& last = parsed.document.keys.back();
  EXPECT_EQ(last.path, "Key299");
  ASSERT_EQ(last.values.size(), 30u);
  EXPECT_EQ(last.values[29].name, "Value29");
  EXPECT_EQ(last.values[29].number, 1u);
}

// A zero byte inside a name once ended the comparison, so two names differing after it matched.
TEST(RegistryFileSyntax, NamesDifferingAfterAZeroByteStayApart) {
  const std::string text = std::string("Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\K]\n") +
                           std::string("\"a\0x\"=dword:00000001\n\"a\0y\"=dword:00000002\n", 42);
  const win32::registry::ParseResult parsed = win32::registry::ParseDocument(text);
  ASSERT_FALSE(parsed.damaged);
  const win32::registry::Key* key = parsed.document.FindKey("k");
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(key->values.size(), 2u);
  // The length 3 keeps the zero byte and the letter after it. The capitals show that case is still
  // ignored beyond the zero byte.
  const win32::registry::Value* second = win32::registry::FindValue(*key, std::string("A\0Y", 3));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->number, 2u);
}

TEST(RegistryFileSyntax, FormattedDocumentParsesBackUnchanged) {
  win32::registry::Document document;
  win32::registry::Key& key = document.AddKey("Software\\X");
  key.values.push_back({"Number", REG_DWORD, 0xDEADBEEF, ""});
  // The line break, quotes, backslash and brackets all have a meaning in the file's syntax, so the
  // formatter must write them in a form the parser can undo.
  key.values.push_back({"Text", REG_SZ, 0, "line\nbreak \"and\" \\ ]["});
  document.AddKey("");
  const std::string text = win32::registry::FormatDocument(document);
  const win32::registry::ParseResult parsed = win32::registry::ParseDocument(text);
  ASSERT_FALSE(parsed.damaged);
  // Comparing the formatted texts covers the keys, the values and their order in one step,
  // including the key with an empty path.
  EXPECT_EQ(win32::registry::FormatDocument(parsed.document), text);
}

// The file is read when the key is opened, not again for every value asked of it.
TEST_F(RegistryTest, AnOpenKeyReadsTheFileOnce) {
  // The text stops one digit short of a full number, so appending "1\n" or "2\n" gives two files
  // that differ only in the value.
  const std::string file = std::string("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\") + kKey +
                           "]\n\"Width\"=dword:0000000";
  WriteText(path_, file + "1\n");
  HKEY key = Open(KEY_READ);
  DWORD value = 0, size = 4;
  ASSERT_EQ(RegQueryValueExA(key, "Width", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  // The file changes behind the open handle. That handle must go on answering 1, while the fresh
  // one used by QueryDword sees 2.
  WriteText(path_, file + "2\n");
  ASSERT_EQ(RegQueryValueExA(key, "Width", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  RegCloseKey(key);
  EXPECT_EQ(QueryDword("Width"), 2);
}

TEST_F(RegistryTest, DamagedFileIsReportedKeptAndNeverReplacedByLess) {
  // The text breaks off inside the third value, so two values can be recovered and Height cannot.
  const std::string damaged = std::string("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\") + kKey +
                              "]\n\"ShowFPS\"=dword:00000002\n\"Width\"=dword:00000400\n\"Height\"=dwo";
  WriteText(path_, damaged);
  EXPECT_EQ(QueryDword("Width"), 0x400);
  EXPECT_EQ(QueryDword("Height"), -1);

  // Saving over a damaged file must first keep the original text aside and then write the
  // recovered values together with the new one.
  HKEY key = Open(KEY_WRITE);
  SetDword(key, "FSAA", 4);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  EXPECT_EQ(ReadText(path_ + ".damaged"), damaged);  // the original, kept beside the new file
  EXPECT_EQ(QueryDword("ShowFPS"), 2);               // what it held is still there
  EXPECT_EQ(QueryDword("Width"), 0x400);
  EXPECT_EQ(QueryDword("FSAA"), 4);
  EXPECT_FALSE(win32::registry::ParseDocument(ReadText(path_)).damaged);
}

// Saves the way the settings dialog does: two rounds of open, set, flush, close, each result
// ignored; returns what the first flush said.
LONG SaveTwiceIgnoringResults() {
  LONG first = ERROR_SUCCESS;
  for (int round = 0; round < 2; ++round) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
      return ERROR_INVALID_HANDLE;
    }
    const DWORD value = 2;
    // Each round saves a different name, so the second round has a change of its own to write.
    RegSetValueExA(key, round == 0 ? "ShowFPS" : "UseMoreGrass", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    const LONG flushed = RegFlushKey(key);
    if (round == 0) first = flushed;
    RegCloseKey(key);
  }
  return first;
}

size_t CountLinesWith(const std::string& text, const std::string& part) {
  size_t count = 0;
  std::istringstream lines(text);
  // The comparison adds 1 or 0, so a line counts once however often it contains the part.
  for (std::string line; std::getline(lines, line);) count += line.find(part) != std::string::npos;
  return count;
}

TEST_F(RegistryTest, FailedSaveIsReportedInOneLineUntilASaveSucceeds) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; the folder arrives
    // as an argument.
    std::string (*breakIt)(const std::string& folder);  // returns the registry file's path
  };
  const Case cases[] = {
      {"file where its folder should be",
       [](const std::string& folder) {
         WriteText(folder + "/config", "");
         return folder + "/config/brennmoor/registry.reg";
       }},
      {"directory where the file should be",
       [](const std::string& folder) {
         mkdir((folder + "/registry.reg").c_str(), 0700);
         return folder + "/registry.reg";
       }},
      {"read-only folder",
       [](const std::string& folder) {
         chmod(folder.c_str(), 0500);
         return folder + "/registry.reg";
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = ScratchPath("unsaved" + std::to_string(n++));
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string path = c.breakIt(folder);
    // Permission bits do not stop root, so the save would succeed there and the expectations below
    // would not hold.
    if (geteuid() == 0 && std::string(c.name) == "read-only folder") continue;  // root writes anyway

    // A save that works comes first: the failure after it is news again, and the cases after
    // this one fail after a success too.
    setenv("BRENNMOOR_REGISTRY_FILE", path_.c_str(), 1);
    ASSERT_EQ(SaveTwiceIgnoringResults(), ERROR_SUCCESS);
    setenv("BRENNMOOR_REGISTRY_FILE", path.c_str(), 1);
    ::testing::internal::CaptureStderr();
    // Two flushes and two closes all meet the same broken path here, yet together they may print
    // only one line.
    EXPECT_NE(SaveTwiceIgnoringResults(), ERROR_SUCCESS);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountLinesWith(said, "not saved to " + path), 1u) << said;
    // The folder made read-only gets its write permission back, so its contents can be removed
    // later.
    chmod(folder.c_str(), 0700);
  }
}

TEST(RegistryFileLocation, WithoutHomeTheUserDatabaseGivesTheFolder) {
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  // The old values are copied before the variables are removed, because the pointers from getenv
  // may not stay valid.
  const std::string home = getenv("HOME") != nullptr ? getenv("HOME") : "";
  const std::string config = getenv("XDG_CONFIG_HOME") != nullptr ? getenv("XDG_CONFIG_HOME") : "";
  unsetenv("HOME");
  unsetenv("XDG_CONFIG_HOME");
  // This variable names the registry file directly, so it has to be absent for the default
  // location to be used.
  unsetenv("BRENNMOOR_REGISTRY_FILE");
  EXPECT_EQ(win32::registry::RegistryFilePath(), std::string(user->pw_dir) + "/.config/brennmoor/registry.reg");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

// Writes A = B = i for i = 1, 2, ... and flushes each pair; never returns.
[[noreturn]] void WriteForever(int start) {
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  for (DWORD i = static_cast<DWORD>(start);; ++i) {
    RegSetValueExA(key, "A", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4);
    RegSetValueExA(key, "B", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4);
    // Both values are set before the flush, so a reader of the file should find the two equal,
    // whichever flush it sees.
    RegFlushKey(key);
  }
}

TEST_F(RegistryTest, WriterKilledAtRandomMomentsLeavesAValidFile) {
  // The fixed seed gives the same sequence of delays in every run, though the point at which each
  // child is stopped still varies.
  std::mt19937 random(12345);
  long long last = -1;
  for (int round = 0; round < 40; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child never gets past this call, so it cannot run the rest of the loop or the test
    // framework. Each round starts a million higher than the one before, for example at 3000001 in
    // round 3, which keeps the values rising from round to round.
    if (child == 0) WriteForever(round * 1000000 + 1);
    // Waits between 1000 and 20999 microseconds, so some children may die before their first flush
    // and others after many.
    usleep(1000 + random() % 20000);
    kill(child, SIGKILL);
    int status = 0;
    // The child must be gone before the file is examined, or a late write could slip in between
    // the two queries.
    waitpid(child, &status, 0);

    const win32::registry::ParseResult parsed = win32::registry::LoadRegistryFile(path_);
    ASSERT_FALSE(parsed.damaged) << "round " << round;
    const long long a = QueryDword("A");
    const long long b = QueryDword("B");
    EXPECT_EQ(a, b) << "round " << round;  // both from the same flush, old or new
    // Equality is allowed because a child killed before its first flush leaves the old values. If
    // nothing has been saved yet, both queries give -1, which is also where last starts.
    EXPECT_GE(a, last) << "round " << round;
    last = a;
  }
}

TEST_F(RegistryTest, ConcurrentWritersKeepEachOthersValues) {
  constexpr int kWriters = 4;
  constexpr int kValues = 25;
  pid_t children[kWriters];
  for (int w = 0; w < kWriters; ++w) {
    children[w] = fork();
    ASSERT_GE(children[w], 0);
    if (children[w] == 0) {
      for (int v = 0; v < kValues; ++v) {
        HKEY key = nullptr;
        // Every value has its own open and close, which makes 100 saves racing for one file. A
        // close must merge its change into the file's current contents; writing back what was read
        // at the open would lose values saved by others in between.
        RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
        const std::string name = "W" + std::to_string(w) + "_" + std::to_string(v);
        // A writer has fewer than 100 values, so each number belongs to one name: writer 3 stores
        // 307 as its value 7.
        const DWORD value = static_cast<DWORD>(w * 100 + v);
        RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
        RegCloseKey(key);
      }
      // Leaves without running the exit handlers or flushing the buffers inherited from the
      // parent, which would otherwise act a second time.
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    // A child that crashed or was killed fails here, so a value missing below can be told apart
    // from a writer that never finished.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int w = 0; w < kWriters; ++w) {
    for (int v = 0; v < kValues; ++v) {
      const std::string name = "W" + std::to_string(w) + "_" + std::to_string(v);
      EXPECT_EQ(QueryDword(name.c_str()), w * 100 + v) << name;
    }
  }
}

}  // namespace
