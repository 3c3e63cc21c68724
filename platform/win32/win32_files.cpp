// Files over POSIX descriptors: CreateFileA, ReadFile, WriteFile, CloseHandle, DeleteFileA and
// the temporary-file functions. Backslashes in paths are read as directory separators. A new
// temporary file in the temporary folder lives in memory where the system allows it.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <windows.h>

#include "win32_clock.h"
#include "win32_memory_files.h"

namespace {

// A file handle owns one descriptor; the magic tells it apart from other kinds of handle.
struct FileHandle {
  static constexpr uint32_t kMagic = 0x46494C45;  // "FILE"
  uint32_t magic = kMagic;
  int fd = -1;
};

std::string NativePath(const char* path) {
  std::string native = path;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

DWORD ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_PARAMETER;
  }
}

FileHandle* AsFile(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  auto* file = static_cast<FileHandle*>(handle);
  return file->magic == FileHandle::kMagic ? file : nullptr;
}

}  // namespace

HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE templateFile) {
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  int flags = O_CLOEXEC;
  const bool reads = (desiredAccess & GENERIC_READ) != 0;
  const bool writes = (desiredAccess & GENERIC_WRITE) != 0;
  flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  switch (creationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  // Temporary files hold data of this user only.
  const mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_TEMPORARY) != 0 ? 0600 : 0644;
  const int fd = open(NativePath(fileName).c_str(), flags, mode);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  auto* file = new FileHandle;
  file->fd = fd;
  SetLastError(ERROR_SUCCESS);
  return file;
}

BOOL WINAPI WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                      LPOVERLAPPED overlapped) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  FileHandle* file = AsFile(handle);
  if (file == nullptr || (buffer == nullptr && bytesToWrite > 0)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const auto* bytes = static_cast<const char*>(buffer);
  DWORD done = 0;
  while (done < bytesToWrite) {
    const ssize_t n = write(file->fd, bytes + done, bytesToWrite - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(ERROR_WRITE_FAULT);
      if (bytesWritten != nullptr) *bytesWritten = done;
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (bytesWritten != nullptr) *bytesWritten = done;
  return TRUE;
}

BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
                     LPOVERLAPPED overlapped) {
  if (bytesRead != nullptr) *bytesRead = 0;
  FileHandle* file = AsFile(handle);
  if (file == nullptr || (buffer == nullptr && bytesToRead > 0)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto* bytes = static_cast<char*>(buffer);
  DWORD done = 0;
  while (done < bytesToRead) {
    const ssize_t n = read(file->fd, bytes + done, bytesToRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(ERROR_READ_FAULT);
      if (bytesRead != nullptr) *bytesRead = done;
      return FALSE;
    }
    if (n == 0) break;  // end of file: success with fewer bytes, as on Windows
    done += static_cast<DWORD>(n);
  }
  if (bytesRead != nullptr) *bytesRead = done;
  return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
  FileHandle* file = AsFile(handle);
  if (file == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const int result = close(file->fd);
  file->magic = 0;
  delete file;
  return result == 0 ? TRUE : FALSE;
}

BOOL WINAPI DeleteFileA(LPCSTR fileName) {
  if (fileName != nullptr && win32::IsMemoryFileName(fileName)) {
    if (win32::DeleteMemoryFile(fileName)) return TRUE;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (fileName == nullptr || unlink(NativePath(fileName).c_str()) != 0) {
    SetLastError(fileName == nullptr ? ERROR_INVALID_PARAMETER : ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

namespace {

std::string TemporaryFolder() {
  const char* dir = getenv("TMPDIR");
  std::string path = dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  return path;
}

}  // namespace

DWORD WINAPI GetTempPathA(DWORD bufferLength, LPSTR buffer) {
  const std::string path = TemporaryFolder();
  const auto length = static_cast<DWORD>(path.size());
  // As on Windows: the length without the terminator on success, the size needed otherwise.
  if (buffer == nullptr || bufferLength <= length) return length + 1;
  memcpy(buffer, path.c_str(), path.size() + 1);
  return length;
}

UINT WINAPI GetTempFileNameA(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName) {
  if (pathName == nullptr || tempFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string directory = NativePath(pathName);
  if (!directory.empty() && directory.back() != '/') directory += '/';
  const std::string prefix = std::string(prefixString != nullptr ? prefixString : "").substr(0, 3);

  auto compose = [&](UINT number) { 
    char name[32];
    snprintf(name, sizeof name, "%s%X.tmp", prefix.c_str(), number & 0xFFFFu);
    return directory + name;
  };
  auto fits = [](const std::string& name) { return name.size() < MAX_PATH; };

  if (unique != 0) {
    // With a number given, Windows only builds the name.
    const std::string name = compose(unique);
    if (!fits(name)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    memcpy(tempFileName, name.c_str(), name.size() + 1);
    return unique & 0xFFFFu;
  }
  // A temporary file of the temporary folder needs no disk: memory is private to this process,
  // works with the folder full or mounted noexec, and leaves nothing behind if the run dies.
  // The name is then its /proc/self/fd path rather than one in the folder.
  if (directory == TemporaryFolder()) {
    const std::string name = win32::CreateMemoryFile();
    if (!name.empty() && fits(name)) {
      memcpy(tempFileName, name.c_str(), name.size() + 1);
      return 1;
    }
    if (!name.empty()) win32::DeleteMemoryFile(name);
  }
  // Otherwise it creates a new file exclusively, trying numbers from a time-based start.
  const UINT start = (win32::CurrentClock().TickMilliseconds() ^ static_cast<UINT>(getpid())) & 0xFFFFu;
  for (UINT step = 0; step < 0x10000u; ++step) {
    const UINT number = ((start + step) & 0xFFFFu) == 0 ? 1 : (start + step) & 0xFFFFu;
    const std::string name = compose(number);
    if (!fits(name)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      memcpy(tempFileName, name.c_str(), name.size() + 1);
      return number;
    }
    if (errno != EEXIST) {
      SetLastError(ErrorFromErrno(errno));
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
