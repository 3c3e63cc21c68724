// The process entry point of a Win32 program: its arguments become the Windows command line.
#include <string>
#include <vector>

#include "win32_command_line.h"

int main(int argc, char** argv) {
  return win32::RunWinMain(argc > 0 ? argv[0] : nullptr, std::vector<std::string>(argv + 1, argv + argc));
}
