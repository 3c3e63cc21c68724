// The command line as Windows hands it to a program, and the call of the program's WinMain.
#pragma once

#include <string>
#include <vector>

namespace win32 {

// Builds the command line (program path quoted, arguments joined by blanks, each quoted where it
// must be) that GetCommandLineA returns, and calls WinMain with the part after the program name.
int RunWinMain(const char* program, const std::vector<std::string>& arguments);

}  // namespace win32
