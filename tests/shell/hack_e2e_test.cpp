// The program as an XScreenSaver hack under a private X server: the scene drawn live into the
// windows it is given, at their size, several at once, with options over the stored settings,
// ended by signals and by the window's destruction; and the errors a user can act on.
#include "e2e_harness.h"

#include <X11/Xutil.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/scratch_folder.h"

namespace {

using e2e::kExitMs;
using e2e::kStartMs;
using e2e::kTitle;
using e2e::WaitForGlyphs;
using e2e::WaitUntil;

std::string Hex(Window window) {
  char text[32];
  snprintf(text, sizeof text, "0x%lx", window);
  return text;
}

int NonBlack(const std::vector<uint32_t>& pixels) {
  int count = 0;
  for (uint32_t p : pixels) count += p != 0;
  return count;
}

// Waits until most of a region of the window is drawn.
bool WaitForDrawing(e2e::Display& display, Window window, int x, int y, int w, int h, int timeoutMs) {
  return WaitUntil([&] { return NonBlack(display.Capture(window, x, y, w, h)) > w * h * 9 / 10; }, timeoutMs);
}

bool WaitForSize(e2e::Display& display, Window window, int width, int height, int timeoutMs) {
  return WaitUntil(
      [&] {
        XWindowAttributes a = display.Attributes(window);
        return a.width == width && a.height == height;
      },
      timeoutMs);
}

// Sends the signal and waits for the exit code; prints how long the program took to end.
int EndWith(e2e::Program& program, int signal, const char* what) {
  auto start = std::chrono::steady_clock::now();
  kill(program.pid(), signal);
  int code = program.WaitForExit(kExitMs);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  printf("%s: ended %lld ms after the signal\n", what, static_cast<long long>(ms));
  return code;
}

class HackEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(display.get(), nullptr) << "no X display";
    display.MovePointer(1010, 750);
  }
  // A host window of the given depth: a daemon that picks a GL or compositing visual hands
  // over a depth-32 window.
  Window Host(int x, int y, int width, int height, int depth = 24) {
    Display* d = display.get();
    XVisualInfo visual{};
    if (!XMatchVisualInfo(d, DefaultScreen(d), depth, TrueColor, &visual)) return 0;
    XSetWindowAttributes look{};
    look.colormap = XCreateColormap(d, DefaultRootWindow(d), visual.visual, AllocNone);
    Window host = XCreateWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, depth, InputOutput, visual.visual,
                                CWColormap | CWBorderPixel | CWBackPixel, &look);
    XMapWindow(display.get(), host);
    XSync(display.get(), False);
    return host;
  }
  e2e::Display display;
};

TEST_F(HackEndToEnd, TwoHacksDrawLiveIntoTheirWindowsAtTheirSizesUntilEnded) {
  const std::string temporary = ScratchPath("hack-tmp");
  std::filesystem::create_directories(temporary);
  Window first = Host(0, 0, 320, 200);
  Window second = Host(400, 0, 200, 150);
  // The stored settings say no clock; the option of the first run says a 24-hour one.
  e2e::Program one({"--window-id", std::to_string(first), "--clock", "24"}, e2e::SettingsRegistry("\"ShowTime\"=dword:00000001\n"),
                   {"TMPDIR=" + temporary});
  e2e::Program two({"-window-id", Hex(second), "--no-music"}, e2e::SettingsRegistry("\"ShowTime\"=dword:00000001\n"),
                   {"TMPDIR=" + temporary});
  auto inFirst = display.WaitForWindows(kTitle, 1, kStartMs, first);
  auto inSecond = display.WaitForWindows(kTitle, 1, kStartMs, second);
  ASSERT_EQ(inFirst.size(), 1u);
  ASSERT_EQ(inSecond.size(), 1u);
  EXPECT_TRUE(WaitForSize(display, inFirst[0], 320, 200, 1));
  EXPECT_TRUE(WaitForSize(display, inSecond[0], 200, 150, 1));
  ASSERT_TRUE(WaitForDrawing(display, first, 0, 0, 320, 200, kStartMs));
  ASSERT_TRUE(WaitForDrawing(display, second, 0, 0, 200, 150, kStartMs));
  EXPECT_TRUE(WaitForGlyphs(display, first, 160, 160, 160, 40, kStartMs)) << "no clock in the first";

  // Live frames, not a still picture.
  EXPECT_TRUE(e2e::WaitForFrames(display, inFirst[0], 1, kStartMs)) << "a still picture";

  // Input belongs to the host: keys, clicks and movement over the windows end nothing.
  display.MovePointer(100, 100);
  display.Click(1);
  display.PressKey("space");
  display.MovePointer(450, 50);
  display.MovePointer(500, 100);
  EXPECT_TRUE(e2e::WaitForFrames(display, inFirst[0], 2, kStartMs));
  EXPECT_TRUE(e2e::WaitForFrames(display, inSecond[0], 2, kStartMs));
  EXPECT_TRUE(one.Running());
  EXPECT_TRUE(two.Running());

  // A larger host: the scene follows at the new size, the clock moves to the new corner.
  XResizeWindow(display.get(), first, 400, 300);
  XSync(display.get(), False);
  EXPECT_TRUE(WaitForSize(display, inFirst[0], 400, 300, kExitMs));
  EXPECT_TRUE(WaitForDrawing(display, first, 320, 200, 80, 100, kStartMs));
  EXPECT_TRUE(WaitForGlyphs(display, first, 240, 260, 160, 40, kStartMs)) << "the clock stayed where it was";

  EXPECT_EQ(EndWith(one, SIGTERM, "SIGTERM"), 0);
  EXPECT_TRUE(two.Running());
  auto start = std::chrono::steady_clock::now();
  XDestroyWindow(display.get(), second);
  XSync(display.get(), False);
  EXPECT_EQ(two.WaitForExit(kExitMs), 0);
  printf("window destroyed: ended %lld ms after\n",
         static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start).count()));
  EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "temporary files left behind";
  XDestroyWindow(display.get(), first);
  XSync(display.get(), False);
}

TEST_F(HackEndToEnd, RootDrawsIntoTheDaemonsWindowOrOnTheRootWindow) {
  Window daemonWindow = Host(600, 400, 160, 120, 32);
  ASSERT_NE(daemonWindow, 0u) << "no depth-32 visual";
  e2e::Program hosted({"--root"}, "", {"XSCREENSAVER_WINDOW=" + Hex(daemonWindow)});
  e2e::Program onRoot({"-root"});
  auto inHost = display.WaitForWindows(kTitle, 1, kStartMs, daemonWindow);
  ASSERT_EQ(inHost.size(), 1u);
  auto onTheRoot = display.WaitForWindows(kTitle, 1, kStartMs);
  ASSERT_EQ(onTheRoot.size(), 1u);
  XWindowAttributes root = display.Attributes(DefaultRootWindow(display.get()));
  EXPECT_TRUE(WaitForSize(display, onTheRoot[0], root.width, root.height, 1));
  EXPECT_TRUE(WaitForDrawing(display, daemonWindow, 0, 0, 160, 120, kStartMs));
  // Away from the daemon's window: the root's window lies below every other.
  EXPECT_TRUE(WaitForDrawing(display, onTheRoot[0], 200, 200, 200, 200, kStartMs));
  EXPECT_EQ(EndWith(hosted, SIGINT, "SIGINT"), 0);
  EXPECT_EQ(EndWith(onRoot, SIGTERM, "SIGTERM"), 0);
}

TEST(HackErrors, HelpAndTheMissingDisplayNeverStartTheSaver) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    int exitCode;
    const char* says;
  } cases[] = {
      {{"--help"}, {}, 0, nullptr},
      {{"/s"}, {"DISPLAY=:9999"}, 1, "cannot open display \":9999\""},
      {{}, {"DISPLAY=:9999"}, 1, "cannot open display"},  // the configuration dialog
      {{"/t"}, {"DISPLAY="}, 1, "cannot open display"},
      {{"--root"}, {"DISPLAY=:9999"}, 1, "cannot open display"},
      {{"--window-id", "0x1"}, {}, 1, "no window 0x1"},
      {{"--clock", "25"}, {}, 1, "--clock takes off, 12 or 24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
    const std::string errors = ScratchPath("stderr.txt");
    e2e::Program program(c.arguments, "", c.environment, errors);
    EXPECT_EQ(program.WaitForExit(kStartMs), c.exitCode);
    std::ifstream file(errors);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (c.says != nullptr) {
      EXPECT_NE(text.find(c.says), std::string::npos) << text;
    } else {
      EXPECT_EQ(text, "");
    }
  }
  e2e::Display display;
  EXPECT_TRUE(display.FindWindows(kTitle).empty());
}

}  // namespace
