// Quit signals while the real program is busy in a state that pumps no messages of its own: one
// of its message boxes open, or the scene still loading. Each run must end through the
// program's exit path: exit code 0 (a death by the signal has none, and under the sanitizers
// so has a leak of what was loaded so far), the settings file as it was, no temporary file left.
#include "tests/shell/e2e_harness.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

using e2e::kExitMs;
using e2e::kStartMs;

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A device with 1 KiB of texture memory cannot hold the first texture the program loads, which
// it reports in a message box ("Warning!"); an attended run shows the box on the desktop.
const std::vector<std::string> kTooLittleTextureMemory = {"BRENNMOOR_UNATTENDED=0", "CI=",
                                                          "BRENNMOOR_D3D8_TEXTURE_MEMORY=1K"};

bool MessageBoxShown(e2e::Display& display) { return e2e::WaitForViewable(display, "Warning!", kStartMs) != 0; }

// The loading picture is the first thing the window shows; the scene loads behind it.
bool LoadingScreenShown(e2e::Display& display) {
  const Window window = e2e::WaitForViewable(display, e2e::kTitle, kStartMs);
  return window != 0 && e2e::WaitForPicture(display, window, kStartMs);
}

TEST(SignalEndToEnd, QuitSignalsEndTheProgramThroughItsExitPathInAMessageBoxAndWhileLoading) {
  e2e::Display display;
  ASSERT_NE(display.get(), nullptr);
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    std::function<bool(e2e::Display&)> reached;
    int signal;
  };
  const Case cases[] = {
      {"message box, SIGTERM", kTooLittleTextureMemory, MessageBoxShown, SIGTERM},
      {"message box, SIGINT", kTooLittleTextureMemory, MessageBoxShown, SIGINT},
      {"loading screen, SIGTERM", {}, LoadingScreenShown, SIGTERM},
      {"loading screen, SIGINT", {}, LoadingScreenShown, SIGINT},
  };
  const std::string stored = e2e::SettingsRegistry("\"ShowFPS\"=dword:00000001\n");
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string temporary = ScratchPath("tmp" + std::to_string(run++));
    std::filesystem::create_directory(temporary);
    std::vector<std::string> environment = c.environment;
    environment.push_back("TMPDIR=" + temporary);
    e2e::Program program({"/t"}, stored, environment);
    ASSERT_TRUE(c.reached(display));
    kill(program.pid(), c.signal);
    EXPECT_EQ(program.WaitForExit(kExitMs), 0);
    EXPECT_EQ(ReadFile(program.registryPath()), stored);
    EXPECT_TRUE(std::filesystem::is_empty(temporary));
  }
}

}  // namespace
