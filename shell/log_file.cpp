// The log file and the error messages of the shell's error codes.
#include "shell/log_file.h"

// Writes the diagnostic log and turns error codes into user messages. OpenLog must have succeeded
// before LogLine and CloseLog do anything, as both check enabled and isOpen first. ReportError
// logs through this pointer and shows only its message box while the pointer is null.
LogFile* ProgramLog = nullptr;

namespace {

constexpr HRESULT kOutOfVideoMemory = static_cast<HRESULT>(0x8876017C);

struct ErrorText {
  HRESULT code;
  const char* message;
};

constexpr ErrorText kErrorTexts[] = {
    {static_cast<HRESULT>(0x82000001),
     "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly "
     "installed on your\nsystem."},
    {static_cast<HRESULT>(0x82000003), "Could not find any compatible Direct3D\ndevices."},
    {static_cast<HRESULT>(0x82000004),
     "This program cannot run in a desktop\nwindow with the current display settings.\nPlease change your desktop "
     "settings to a\n16- or 32-bit display mode and re-run this\nprogram."},
    {static_cast<HRESULT>(0x82000005), "No hardware-accelerated Direct3D devices\nwere found."},
    {static_cast<HRESULT>(0x82000006),
     "This program requires functionality that is\nnot available on your Direct3D hardware\naccelerator."},
    {static_cast<HRESULT>(0x82000007), "Your Direct3D hardware accelerator cannot\nrender into a window."},
    {static_cast<HRESULT>(0x82000008),
     "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display settings."},
    {static_cast<HRESULT>(0x82000009),
     "This program requires functionality that is\nnot available on your Direct3D hardware\naccelerator with the "
     "current desktop display\nsettings."},
    {static_cast<HRESULT>(0x8200000A),
     "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up."},
    {static_cast<HRESULT>(0x8200000B), "Could not load required media."},
    {static_cast<HRESULT>(0x8200000C), "Could not reset the Direct3D device."},
    {E_OUTOFMEMORY, "Not enough memory."},
    {kOutOfVideoMemory, "Not enough video memory."},
};

}  // namespace

void LogFile::OpenLog(const char* fileName) {
  if (!enabled) return;
  // Stays false until the header has been written, so after a failed open later LogLine calls
  // return quietly.
  isOpen = false;
  stream.open(fileName, std::ios::out | std::ios::trunc);
  if (!stream.is_open()) {
    MessageBoxA(nullptr, "Warning", "Cant create log  file", MB_OK);
    return;
  }
  stream << "Log started" << '\n' << '\n';
  stream.flush();
  isOpen = true;
}

void LogFile::LogLine(const char* text) {
  if (!enabled || !isOpen) return;
  // Streaming a null character pointer is undefined, so null text becomes an empty line.
  stream << (text != nullptr ? text : "") << '\n';
  // Flushing after each line keeps the steps logged so far in the file if the program crashes.
  stream.flush();
}

void LogFile::CloseLog() {
  if (!enabled || !isOpen) return;
  stream << '\n' << "Log finished" << '\n';
  stream.close();
  // Once closed, further LogLine and CloseLog calls have no effect.
  isOpen = false;
}

const char* ErrorMessage(HRESULT code) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.code == code) return entry.message;
  }
  return "Generic application error.";
}

HRESULT ReportError(HRESULT code) {
  const char* message = ErrorMessage(code);
  // Logged before the box, because MessageBoxA does not return until the user dismisses it.
  if (ProgramLog != nullptr) ProgramLog->LogLine(message);
  MessageBoxA(nullptr, message, "Error!", MB_ICONERROR);
  // Returning the code lets a caller report and leave in one statement, as EnumerateDevices does.
  return code;
}
