// Time from a quit signal to the program's exit, in each mode and state: the real program on the
// X display of the run, brought into the state by what can be seen of it (a window mapped, the
// loading picture drawn, frames moving), then SIGTERM, then its exit, polled each millisecond.
// The default build may have finished loading 400 ms after the loading picture; the asan build
// has not.
// Prints per state the median, fastest and slowest of RUNS runs and the runs that did not end
// with code 0 within 15 s. Usage: bench_signal_exit [RUNS] (bench/shell/signal_exit runs it).
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/shell/e2e_harness.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr const char* kDialogCaption = "3D Brennmoor Screensaver Configuration";
constexpr int kAboutButton = 1062;

// The program's window once it shows its first picture, the loading picture; 0 if it never does.
Window LoadingPicture(e2e::Display& display) {
  const Window window = e2e::WaitForViewable(display, e2e::kTitle, e2e::kStartMs);
  return window != 0 && e2e::WaitForPicture(display, window, e2e::kStartMs) ? window : 0;
}

// The loading picture shows; the scene loads behind it (under the sanitizers for about a second,
// so that a signal some time later arrives in the middle of the scene's textures).
std::function<bool(e2e::Display&)> Loading(int laterMs) {
  return [laterMs](e2e::Display& display) {
    if (LoadingPicture(display) == 0) return false;
    e2e::SleepMs(laterMs);
    return true;
  };
}

// Two changes after the first picture: the loading picture gave way to frames that move.
bool FrameLoop(e2e::Display& display) {
  const Window window = LoadingPicture(display);
  return window != 0 && e2e::WaitForFrames(display, window, 2, e2e::kStartMs);
}

std::string LayoutPath() { return ScratchPath("about_layout.txt"); }

bool AboutBox(e2e::Display& display) {
  const Window dialog = e2e::WaitForViewable(display, kDialogCaption, e2e::kStartMs);
  if (dialog == 0) return false;
  const std::map<int, e2e::ControlBox> layout = e2e::ReadDialogLayout(LayoutPath(), e2e::kStartMs);
  if (layout.count(kAboutButton) == 0) return false;
  const e2e::ControlBox& button = layout.at(kAboutButton);
  const XWindowAttributes at = display.Attributes(dialog);
  display.MovePointer(at.x + button.x + button.width / 2, at.y + button.y + button.height / 2);
  e2e::SleepMs(100);
  display.Click(1);
  return e2e::WaitForViewable(display, "About", e2e::kStartMs) != 0;
}

struct State {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  std::function<bool(e2e::Display&)> reach;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  e2e::Display display;
  if (display.get() == nullptr) {
    fprintf(stderr, "no X display\n");
    return 2;
  }
  Window host = XCreateSimpleWindow(display.get(), DefaultRootWindow(display.get()), 200, 200, 240, 180, 0, 0, 0);
  XMapWindow(display.get(), host);
  XSync(display.get(), False);

  // A device with 1 KiB of texture memory cannot hold the first texture: the program says so
  // in a message box, shown because the run is attended.
  const std::vector<std::string> attended = {"BRENNMOOR_UNATTENDED=0", "CI=", "BRENNMOOR_D3D8_TEXTURE_MEMORY=1K"};
  const State states[] = {
      {"frame loop (/t)", {"/t"}, {}, FrameLoop},
      {"loading screen (/t)", {"/t"}, {}, Loading(0)},
      {"loading screen +400 ms (/t)", {"/t"}, {}, Loading(400)},
      {"preview (/p)", {"/p", std::to_string(host)}, {},
       [host](e2e::Display& d) { return e2e::WaitForViewable(d, e2e::kTitle, e2e::kStartMs, host) != 0; }},
      {"configuration dialog (/c)", {"/c"}, {},
       [](e2e::Display& d) { return e2e::WaitForViewable(d, kDialogCaption, e2e::kStartMs) != 0; }},
      {"About box (/c)", {"/c"}, {"BRENNMOOR_DIALOG_LAYOUT_FILE=" + LayoutPath()}, AboutBox},
      {"message box (/t)", {"/t"}, attended,
       [](e2e::Display& d) { return e2e::WaitForViewable(d, "Warning!", e2e::kStartMs) != 0; }},
  };
  const std::string settings = e2e::SettingsRegistry("\"ShowFPS\"=dword:00000001\n");
  printf("%-28s %5s %9s %9s %9s %7s\n", "state", "runs", "median", "fastest", "slowest", "failed");
  for (const State& state : states) {
    std::vector<double> times;
    int failed = 0;
    for (int run = 0; run < runs; ++run) {
      unlink(LayoutPath().c_str());
      e2e::Program program(state.arguments, settings, state.environment);
      if (!state.reach(display)) {
        ++failed;
        continue;
      }
      const auto sent = std::chrono::steady_clock::now();
      kill(program.pid(), SIGTERM);
      const auto deadline = sent + std::chrono::milliseconds(e2e::kExitMs);
      while (program.Running() && std::chrono::steady_clock::now() < deadline) usleep(1000);
      const auto ended = std::chrono::steady_clock::now();
      if (program.WaitForExit(0) != 0) {
        ++failed;
        continue;
      }
      times.push_back(std::chrono::duration<double, std::milli>(ended - sent).count());
    }
    if (times.empty()) {
      printf("%-28s %5d %9s %9s %9s %7d\n", state.name, runs, "-", "-", "-", failed);
    } else {
      printf("%-28s %5d %6.0f ms %6.0f ms %6.0f ms %7d\n", state.name, runs, Median(times),
             *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()), failed);
    }
    fflush(stdout);
  }
  XDestroyWindow(display.get(), host);
  XSync(display.get(), False);
  return 0;
}
