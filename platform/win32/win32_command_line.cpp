// The command line of GetCommandLineA and the hand-over to WinMain (see win32_command_line.h).
#include "win32_command_line.h"
#include "win32_quit_signal.h"

#include <windows.h>

namespace {

std::string g_commandLine;

std::string QuoteArgument(const std::string& text) {
  if (text.empty() || text.find_first_of(" \t\"") != std::string::npos) return "\"" + text + "\"";
  return text;
}

}  // namespace

LPSTR WINAPI GetCommandLineA(void) { return g_commandLine.data(); }

namespace win32 {

int RunWinMain(const char* program, const std::vector<std::string>& arguments) {
  g_commandLine = "\"" + std::string(program != nullptr ? program : "brennmoor") + "\"";
  std::string tail;
  for (const std::string& argument : arguments) {
    if (!tail.empty()) tail += ' ';
    tail += QuoteArgument(argument);
  }
  if (!tail.empty()) g_commandLine += ' ' + tail;
  InstallQuitSignalHandlers();
  // WinMain gets the command line without the program name, as Windows passes it.
  return WinMain(GetModuleHandleA(nullptr), nullptr, tail.data(), 1);
}

}  // namespace win32
