// The process entry point: builds the command line the way Windows hands it to a program
// (program path quoted, arguments joined by blanks) and calls the program's WinMain.
#include <windows.h>

#include <string>

namespace {

std::string g_commandLine;

std::string QuoteArgument(const char* argument) {
  std::string text = argument;
  if (text.empty() || text.find_first_of(" \t\"") != std::string::npos) {
    return "\"" + text + "\"";
  }
  return text;
}

}  // namespace

LPSTR WINAPI GetCommandLineA(void) { return g_commandLine.data(); }

int main(int argc, char** argv) {
  g_commandLine = "\"" + std::string(argc > 0 ? argv[0] : "brennmoor") + "\"";
  for (int i = 1; i < argc; ++i) {
    g_commandLine += ' ';
    g_commandLine += QuoteArgument(argv[i]);
  }
  // WinMain gets the command line without the program name, as Windows passes it.
  std::string arguments = g_commandLine.substr(g_commandLine.find('"', 1) + 1);
  if (!arguments.empty() && arguments[0] == ' ') arguments.erase(0, 1);
  return WinMain(GetModuleHandleA(nullptr), nullptr, arguments.data(), 1);
}
