// Command line of brennmoor-capture: frame size, count and step, seed, start time, output
// folder, which frames to write, setting overrides, objects left out and the benchmark switch.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct CaptureOptions {
  int width = 800;
  int height = 600;
  int frames = 300;
  double stepMs = 40;
  unsigned seed = 7;
  double startMs = 0;
  std::string outDir;
  int every = 1;
  bool benchmark = false;
  int progress = 0;  // with N > 0, a line on standard output after every N frames drawn
  std::vector<std::pair<std::string, long>> settings;  // --set NAME=VALUE, in order
  std::vector<std::string> leftOut;  // --leave-out OBJECT: objects whose draws the frame skips
};

// Splits a command line as the entry point builds it (arguments joined by blanks, those with
// blanks or quotes in double quotes) back into its arguments.
std::vector<std::string> SplitCommandLine(const char* text);
// Fills options from argv (argv[0] is the program); on failure returns false with a message in error.
bool ParseCaptureOptions(int argc, const char* const* argv, CaptureOptions* options, std::string* error);
