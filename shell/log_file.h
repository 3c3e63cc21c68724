// The diagnostic log (one plain-text line per start-up or loading step, written only when the
// shell's switch allows it) and ReportError, which turns an error code into a message box.
#pragma once

#include <fstream>

#include <stdint.h>
#include <windows.h>

class LogFile {
 public:
  // Creates or truncates the file; a file that cannot be created is reported in a box and the
  // run goes on without a log. Does nothing when not enabled.
  void OpenLog(const char* fileName);
  void LogLine(const char* text);
  void CloseLog();

  std::ofstream stream;
  bool isOpen = false;
  uint8_t enabled = 1;
};

// The log every Part writes through; the shell points it at its own LogFile.
extern LogFile* ProgramLog;

// The user-readable message of an error code ("Generic application error." for unknown codes).
const char* ErrorMessage(HRESULT code);
// Logs the code's message, shows it in an "Error!" box and returns the code unchanged.
HRESULT ReportError(HRESULT code);
