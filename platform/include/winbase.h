// winbase declarations of the Win32 stand-in: entry point, modules, resources, files, time,
// error codes and the system version, as far as the program uses them.
#pragma once

#include "windef.h"
#include "winerror.h"

// ---- Entry point and modules --------------------------------------------------------------

// The program's entry point; the stand-in's main() calls it with a Windows-style command line.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
LPSTR WINAPI GetCommandLineA(void);
// A null name means the running program. The handle is not counted as a new reference, so unlike
// one from LoadLibraryA it must not be passed to FreeLibrary.
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
// The result has a generic type: cast it to the function's real signature, calling convention
// included, before calling.
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);
BOOL WINAPI FreeLibrary(HMODULE module);

// Read it straight after the failing call, since later calls may overwrite it.
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD errorCode);

// ---- Resources ----------------------------------------------------------------------------

#define RT_CURSOR MAKEINTRESOURCEA(1)
// These types are small integers carried in a string pointer, so they must not be read as text.
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)

// Call order for a resource: find it, load it, then lock it to get the bytes. SizeofResource takes
// the HRSRC from this call, not the HGLOBAL from LoadResource.
HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
LPVOID WINAPI LockResource(HGLOBAL resourceData);
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
BOOL WINAPI FreeResource(HGLOBAL resourceData);

// ---- Files --------------------------------------------------------------------------------

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

// Dispositions are alternatives, not bits to combine. CREATE_ALWAYS empties an existing file,
// while OPEN_EXISTING fails if there is none.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// Only declared, never defined here, so callers can pass a null pointer but cannot create an
// OVERLAPPED.
typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

// Failure is reported as INVALID_HANDLE_VALUE, not null, so a null test misses it.
HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE templateFile);
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                      LPOVERLAPPED overlapped);
// At the end of a file the call succeeds with a count of 0, so loops must check bytesRead as well
// as the result.
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
                     LPOVERLAPPED overlapped);
BOOL WINAPI CloseHandle(HANDLE object);
BOOL WINAPI DeleteFileA(LPCSTR fileName);
DWORD WINAPI GetTempPathA(DWORD bufferLength, LPSTR buffer);
// With unique = 0 the function picks an unused name and creates the file, which the caller must
// delete.
UINT WINAPI GetTempFileNameA(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName);

// ---- Diagnostics --------------------------------------------------------------------------

void WINAPI OutputDebugStringA(LPCSTR outputString);

// ---- Time ---------------------------------------------------------------------------------

typedef struct _SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  // Counts from 0 for Sunday, whereas wMonth counts from 1 for January.
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

void WINAPI Sleep(DWORD milliseconds);
void WINAPI GetLocalTime(LPSYSTEMTIME systemTime);
// Wraps after about 49.7 days; subtracting two readings as DWORDs still gives the right interval
// across one wrap.
DWORD WINAPI GetTickCount(void);

// ---- System version -----------------------------------------------------------------------

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

typedef struct _OSVERSIONINFOA {
  // The caller sets this to the size of the structure before calling GetVersionExA.
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, *POSVERSIONINFOA, *LPOSVERSIONINFOA;
typedef OSVERSIONINFOA OSVERSIONINFO;

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA versionInformation);
