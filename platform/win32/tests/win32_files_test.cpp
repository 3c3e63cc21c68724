// Files, temporary files, modules and the system version.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <shellapi.h>
#include <windows.h>

#include "tests/support/scratch_folder.h"

namespace {

// Runs the Win32 file, temporary-file, module, shell and version calls on a POSIX host and
// compares their results with what the host itself reports. The file tests take a name from
// GetTempFileNameA, in a scratch folder or in the folder given by TempPath, use it through
// CreateFileA and DeleteFileA, and look at the outcome with stat or access. TempPath checks that
// the length lies above zero and below MAX_PATH, so its text is known to have fitted. The shell
// test swaps in its own opener through an environment variable.
std::string TempPath() {
  char path[MAX_PATH];
  const DWORD length = GetTempPathA(MAX_PATH, path);
  EXPECT_GT(length, 0u);
  EXPECT_LT(length, static_cast<DWORD>(MAX_PATH));
  return path;
}

TEST(Win32Files, TempPathEndsWithASeparatorAndReportsTheSizeNeeded) {
  const std::string path = TempPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), '/');
  char tiny[2];
  // When the buffer is too small the call returns the size it needs, terminating zero included,
  // while on success it returns the length without it. A five-letter path therefore gives 5 on
  // success and 6 here.
  EXPECT_EQ(GetTempPathA(sizeof tiny, tiny), path.size() + 1);
}

TEST(Win32Files, TempFileNameInAFolderCreatesAFreshOwnerOnlyFile) {
  // The slash belongs to dir, so that cutting dir.size() characters off the result below leaves
  // the bare file name.
  const std::string dir = ScratchFolder() + "/";
  char first[MAX_PATH];
  char second[MAX_PATH];
  // The number 0 asks the call to find an unused name and create the file, which is why a second
  // call with the same prefix must give another name.
  ASSERT_NE(GetTempFileNameA(dir.c_str(), "bass", 0, first), 0u);
  ASSERT_NE(GetTempFileNameA(dir.c_str(), "bass", 0, second), 0u);
  EXPECT_STRNE(first, second);
  const std::string name = std::string(first).substr(dir.size());
  EXPECT_EQ(name.substr(0, 3), "bas");  // at most three letters of the prefix
  EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
  struct stat info {};
  ASSERT_EQ(stat(first, &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 0);
  EXPECT_TRUE(DeleteFileA(first));
  EXPECT_TRUE(DeleteFileA(second));
  EXPECT_FALSE(DeleteFileA(first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Win32Files, TempFileNameInTheTemporaryFolderIsAMemoryFileGoneOnDelete) {
  char first[MAX_PATH];
  char second[MAX_PATH];
  ASSERT_NE(GetTempFileNameA(TempPath().c_str(), "bas", 0, first), 0u);
  ASSERT_NE(GetTempFileNameA(TempPath().c_str(), "bas", 0, second), 0u);
  EXPECT_STRNE(first, second);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(std::string(first).rfind("/proc/self/fd/", 0), 0u) << first;
  EXPECT_TRUE(DeleteFileA(first));
  EXPECT_NE(access(first, F_OK), 0) << "its descriptor is closed";
  EXPECT_FALSE(DeleteFileA(first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Descriptor 0 has a name of the same form but was not handed out by GetTempFileNameA.
  EXPECT_FALSE(DeleteFileA("/proc/self/fd/0")) << "only names this process made are deleted";
  EXPECT_TRUE(DeleteFileA(second));
}

TEST(Win32Files, TempFileNameRefusesANameLongerThanMaxPath) {
  // The folder part alone is MAX_PATH + 6 characters long, so no file name can make the result
  // fit.
  const std::string longDir = "/tmp/" + std::string(MAX_PATH, 'x') + "/";
  char name[MAX_PATH];
  EXPECT_EQ(GetTempFileNameA(longDir.c_str(), "bas", 0, name), 0u);
  // A nonzero number is put into the name without creating a file, so here the length itself has
  // to cause the refusal.
  EXPECT_EQ(GetTempFileNameA(longDir.c_str(), "bas", 5, name), 0u);
}

TEST(Win32Files, WrittenBytesReadBackAndCreateAlwaysTruncates) {
  char name[MAX_PATH];
  ASSERT_NE(GetTempFileNameA(TempPath().c_str(), "tst", 0, name), 0u);
  HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, "abcdef", 6, &written, nullptr));
  EXPECT_EQ(written, 6u);
  EXPECT_TRUE(CloseHandle(file));

  file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buffer[16] = {};
  DWORD read = 0;
  // Asking for 16 bytes of a 6-byte file still succeeds. The count in read, not the buffer size,
  // says how much of the buffer is valid.
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "abcdef");
  EXPECT_FALSE(WriteFile(file, "x", 1, &written, nullptr));  // opened for reading only
  EXPECT_TRUE(CloseHandle(file));

  // Nothing is written through this handle, so the drop from 6 bytes to 0 comes from CREATE_ALWAYS
  // alone.
  file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(file));
  struct stat info {};
  ASSERT_EQ(stat(name, &info), 0);
  EXPECT_EQ(info.st_size, 0);

  EXPECT_EQ(CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_TRUE(DeleteFileA(name));
  EXPECT_EQ(CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
}

TEST(Win32Modules, LoadsSharedObjectsAndFailsForWindowsOnlyLibraries) {
  EXPECT_EQ(LoadLibraryA("PASSWORD.CPL"), nullptr);
  EXPECT_EQ(LoadLibraryA("MPR.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  HMODULE math = LoadLibraryA("libm.so.6");
  ASSERT_NE(math, nullptr);
  auto cosine = reinterpret_cast<double (*)(double)>(reinterpret_cast<void*>(GetProcAddress(math, "cos")));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(GetProcAddress(math, "NoSuchFunction"), nullptr);
  // The macro packs the ordinal 1 into the pointer itself, so the lookup must not read it as the
  // address of a string.
  EXPECT_EQ(GetProcAddress(math, MAKEINTRESOURCEA(1)), nullptr);
  EXPECT_TRUE(FreeLibrary(math));
}

TEST(Win32Shell, OpenHandsTheAddressToTheOpenerAsOneArgument) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  const std::string opener = std::string(dir) + "opener_" + std::to_string(getpid()) + ".sh";
  const std::string record = opener + ".out";
  {
    FILE* script = fopen(opener.c_str(), "w");
    ASSERT_NE(script, nullptr);
    // The script writes the argument count and then each argument, all followed by a bar. One
    // intact argument gives "1|address|", whereas splitting at the space would start the line with
    // "2|".
    fprintf(script, "#!/bin/sh\nprintf '%%s|' \"$#\" \"$@\" > '%s'\n", record.c_str());
    fclose(script);
  }
  chmod(opener.c_str(), 0700);
  setenv("BRENNMOOR_OPENER", opener.c_str(), 1);
  // The space, the quotes, the semicolon and the command substitution would each change the result
  // if a shell were to interpret the address.
  const char* address = "https://example.org/a b?x=\"1\";$(false)";
  const auto result = reinterpret_cast<ULONG_PTR>(ShellExecuteA(nullptr, "open", address, nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteA reports success by a value above 32; values up to 32 are error codes.
  EXPECT_GT(result, 32u);
  EXPECT_LE(reinterpret_cast<ULONG_PTR>(ShellExecuteA(nullptr, "print", address, nullptr, nullptr, 1)), 32u);
  unsetenv("BRENNMOOR_OPENER");
  // The record is read without waiting, so the opener must have finished by the time ShellExecuteA
  // returns.
  FILE* in = fopen(record.c_str(), "r");
  ASSERT_NE(in, nullptr);
  char line[256] = {};
  fgets(line, sizeof line, in);
  fclose(in);
  EXPECT_EQ(std::string(line), std::string("1|") + address + "|");
  unlink(opener.c_str());
  unlink(record.c_str());
}

TEST(Win32System, ReportsAnNtFamilySystemAndChecksTheRecordSize) {
  OSVERSIONINFOA info{};
  EXPECT_FALSE(GetVersionExA(&info));  // size field not set
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  EXPECT_GE(info.dwMajorVersion, 5u);
}

}  // namespace
