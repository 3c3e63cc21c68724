// The real program under a private X server: each run mode, its windows, what it draws and the
// input that ends it, stopped through the program's own exit paths (exit code 0 every time).
#include "e2e_harness.h"

#include <signal.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

using e2e::kExitMs;
using e2e::kStartMs;
using e2e::kTitle;
using e2e::WaitForFrames;
using e2e::WaitForGlyphs;

// Sends WM_DELETE_WINDOW, as a window manager's close button does.
void Close(e2e::Display& display, Window window) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display.get(), window, False, NoEventMask, &event);
  XFlush(display.get());
}

int Glyphs(e2e::Display& display, Window window, int x, int y, int w, int h) {
  return e2e::CountGlyphEdges(display.Capture(window, x, y, w, h), w);
}

class ShellEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(display.get(), nullptr) << "no X display";
    display.MovePointer(1010, 750);  // away from where the windows appear
  }
  e2e::Display display;
};

TEST_F(ShellEndToEnd, TestModeDrawsInItsCaptionedWindowAndIgnoresKeysAndClicks) {
  e2e::Program program({"/t"}, e2e::SettingsRegistry("\"ShowTime\"=dword:00000002\n\"ShowFPS\"=dword:00000001\n"));
  auto windows = display.WaitForWindows(kTitle, 1, kStartMs);
  ASSERT_EQ(windows.size(), 1u);
  XWindowAttributes a = display.Attributes(windows[0]);
  EXPECT_EQ(a.width, 600);
  EXPECT_EQ(a.height, 400);
  // The clock at the bottom right, no counter at the top left.
  EXPECT_TRUE(WaitForGlyphs(display, windows[0], 400, 360, 200, 40, kStartMs));
  EXPECT_LT(Glyphs(display, windows[0], 0, 0, 80, 30), 3);

  display.MovePointer(300, 250);
  display.PressKey("space");
  display.Click(1);
  display.Click(3);
  EXPECT_TRUE(WaitForFrames(display, windows[0], 2, kStartMs));
  EXPECT_TRUE(program.Running());
  Close(display, windows[0]);
  EXPECT_EQ(program.WaitForExit(kExitMs), 0);
}

TEST_F(ShellEndToEnd, WindowDestroyedByAnotherClientEndsTheRun) {
  e2e::Program program({"/t"});
  auto windows = display.WaitForWindows(kTitle, 1, kStartMs);
  ASSERT_EQ(windows.size(), 1u);
  ASSERT_TRUE(WaitForFrames(display, windows[0], 2, kStartMs)) << "no frame loop";
  XDestroyWindow(display.get(), windows[0]);
  XSync(display.get(), False);
  EXPECT_EQ(program.WaitForExit(kExitMs), 0);
}

TEST_F(ShellEndToEnd, TestModeShowsTheCounterWhenAsked) {
  e2e::Program program({"/T"}, e2e::SettingsRegistry("\"ShowTime\"=dword:00000001\n\"ShowFPS\"=dword:00000002\n"));
  auto windows = display.WaitForWindows(kTitle, 1, kStartMs);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_TRUE(WaitForGlyphs(display, windows[0], 0, 0, 80, 30, kStartMs));
  EXPECT_LT(Glyphs(display, windows[0], 400, 360, 200, 40), 3);
  Close(display, windows[0]);
  EXPECT_EQ(program.WaitForExit(kExitMs), 0);
}

TEST_F(ShellEndToEnd, MouseMovementEndsTheTestModeOnTheThirtyFirstMove) {
  e2e::Program program({"/t"}, e2e::SettingsRegistry("\"ExitOnMouseMove\"=dword:00000002\n"));
  auto windows = display.WaitForWindows(kTitle, 1, kStartMs);
  ASSERT_EQ(windows.size(), 1u);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display.get(), windows[0], DefaultRootWindow(display.get()), 0, 0, &x, &y, &child);
  for (int move = 1; move <= 30; ++move) display.MovePointer(x + 100 + move * 7, y + 100 + move * 3);
  EXPECT_TRUE(WaitForFrames(display, windows[0], 2, kStartMs));
  EXPECT_TRUE(program.Running()) << "ended before the 31st move";
  display.MovePointer(x + 50, y + 50);
  EXPECT_EQ(program.WaitForExit(kExitMs), 0);
}

TEST_F(ShellEndToEnd, SecondSaverExitsAtOnceWhileTheFirstRuns) {
  e2e::Program first({"/s"});
  auto windows = display.WaitForWindows(kTitle, 1, kStartMs);
  ASSERT_EQ(windows.size(), 1u);
  e2e::Program second({"-s"});
  EXPECT_EQ(second.WaitForExit(kStartMs), 0);
  EXPECT_TRUE(first.Running());
  EXPECT_EQ(display.FindWindows(kTitle).size(), 1u);
  // A key reaches the window that has the focus, which the saver takes when it shows its window.
  EXPECT_TRUE(e2e::WaitUntil([&] { return display.Focus() == windows[0]; }, kStartMs));
  display.PressKey("a");
  EXPECT_EQ(first.WaitForExit(kExitMs), 0);
}

TEST_F(ShellEndToEnd, SaverEndsWhenAnotherWindowTakesTheFocus) {
  e2e::Program program({"/s"});
  auto windows = display.WaitForWindows(kTitle, 1, kStartMs);
  ASSERT_EQ(windows.size(), 1u);
  // Taken as soon as the saver has it, while it may still be loading: the saver hears of it
  // once its frame loop runs, however short a time it held the focus.
  EXPECT_TRUE(e2e::WaitUntil([&] { return display.Focus() == windows[0]; }, kStartMs));
  EXPECT_TRUE(program.Running());
  Window other = XCreateSimpleWindow(display.get(), DefaultRootWindow(display.get()), 0, 0, 50, 50, 0, 0, 0);
  XSetWindowAttributes above = {};
  above.override_redirect = True;
  XChangeWindowAttributes(display.get(), other, CWOverrideRedirect, &above);
  XMapRaised(display.get(), other);
  XSync(display.get(), False);  // mapped now: a window that is not viewable cannot take the focus
  XSetInputFocus(display.get(), other, RevertToParent, CurrentTime);
  XSync(display.get(), False);
  EXPECT_EQ(program.WaitForExit(kExitMs), 0);
  XDestroyWindow(display.get(), other);
  XSync(display.get(), False);
}

TEST_F(ShellEndToEnd, PreviewShowsThePictureInsideTheHostAndEndsWithIt) {
  Window host = XCreateSimpleWindow(display.get(), DefaultRootWindow(display.get()), 200, 200, 240, 180, 0, 0, 0);
  XMapWindow(display.get(), host);
  XSync(display.get(), False);
  e2e::Program program({"/p", std::to_string(host)});
  auto children = display.WaitForWindows(kTitle, 1, kStartMs, host);
  ASSERT_EQ(children.size(), 1u);
  XWindowAttributes a = display.Attributes(children[0]);
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, 0);
  EXPECT_EQ(a.width, 240);
  EXPECT_EQ(a.height, 180);

  // The 155 x 115 picture at the top-left corner, unscaled; the rest stays black (no 3D).
  std::ifstream file(std::string(BRENNMOOR_BINARY_DIR) + "/resources/bitmaps/preview_432.bmp", std::ios::binary);
  std::vector<unsigned char> bmp((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(bmp.size() > 54 && bmp[0] == 'B' && bmp[28] == 24) << "not a 24-bit bitmap";
  std::vector<uint32_t> expected(240 * 180, 0);
  // The bitmap file itself: bottom-up 24-bit rows.
  const uint32_t offset = bmp[10] | bmp[11] << 8 | bmp[12] << 16 | bmp[13] << 24;
  const size_t stride = (155 * 3 + 3) & ~size_t(3);
  for (int yy = 0; yy < 115; ++yy) {
    for (int xx = 0; xx < 155; ++xx) {
      const unsigned char* p = bmp.data() + offset + stride * (114 - yy) + xx * 3;
      expected[yy * 240 + xx] = (p[2] << 16) | (p[1] << 8) | p[0];
    }
  }
  auto pictureShown = [&] { return display.Capture(host, 0, 0, 240, 180) == expected; };
  EXPECT_TRUE(e2e::WaitUntil(pictureShown, kStartMs)) << "not the picture alone, unscaled, at the top left";

  // Keys do not end a preview. The window is then cleared and exposed: once the picture is back,
  // the program has handled the key sent before.
  display.PressKey("a");
  XClearArea(display.get(), children[0], 0, 0, 0, 0, True);
  XSync(display.get(), False);
  EXPECT_TRUE(e2e::WaitUntil(pictureShown, kStartMs)) << "not painted again";
  EXPECT_TRUE(program.Running());
  XDestroyWindow(display.get(), host);
  XSync(display.get(), False);
  EXPECT_EQ(program.WaitForExit(kExitMs), 0);
}

TEST_F(ShellEndToEnd, LostDeviceIsResetAndFramesResume) {
  // The stand-in loses the device at its 20th Present and lets it be reset a little later;
  // without the recovery the picture would freeze at that frame.
  e2e::Program program({"/t"}, e2e::SettingsRegistry("\"ShowTime\"=dword:00000002\n\"DigClock_24H\"=dword:00000002\n"),
                       {"BRENNMOOR_D3D8_LOSE_AT_PRESENT=20"});
  auto windows = display.WaitForWindows(kTitle, 1, kStartMs);
  ASSERT_EQ(windows.size(), 1u);
  ASSERT_TRUE(WaitForGlyphs(display, windows[0], 400, 360, 200, 40, kStartMs));
  // Each change of the picture is at least one Present, so more than 20 changes mean frames
  // after the lost one.
  EXPECT_TRUE(WaitForFrames(display, windows[0], 21, kStartMs)) << "no frames after the device was lost";
  std::vector<uint32_t> after = display.Capture(windows[0], 400, 360, 200, 40);
  EXPECT_GT(e2e::CountGlyphEdges(after, 200), 20);  // drawn with the device states set again
  Close(display, windows[0]);
  EXPECT_EQ(program.WaitForExit(kExitMs), 0);
}

TEST_F(ShellEndToEnd, PasswordChangeEndsAtOnceWithoutAWindow) {
  // There is no system password library here: the mode does nothing and ends.
  for (std::vector<std::string> arguments : {std::vector<std::string>{"/a", "42"}, {"-A:42"}}) {
    e2e::Program program(arguments);
    EXPECT_EQ(program.WaitForExit(kStartMs), 0);
  }
  EXPECT_TRUE(display.FindWindows(kTitle).empty());
}

TEST_F(ShellEndToEnd, PreviewOfAMissingHostEndsAtOnce) {
  e2e::Program program({"/p:123"});
  EXPECT_EQ(program.WaitForExit(kStartMs), 0);
}

// SIGTERM and SIGINT end every mode through the program's own exit path: exit code 0, the
// sound stopped by the release sequence, the settings untouched (the dialog ends as Cancel).
TEST_F(ShellEndToEnd, QuitSignalsEndEveryModeThroughItsExitPath) {
  Window host = XCreateSimpleWindow(display.get(), DefaultRootWindow(display.get()), 200, 200, 240, 180, 0, 0, 0);
  XMapWindow(display.get(), host);
  XSync(display.get(), False);
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* title;
    Window parent;
    int signal;
  };
  const Case cases[] = {
      {"frame loop, SIGTERM", {"/t"}, kTitle, 0, SIGTERM},
      {"frame loop, SIGINT", {"/t"}, kTitle, 0, SIGINT},
      {"configuration dialog", {"/c"}, "3D Brennmoor Screensaver Configuration", 0, SIGTERM},
      {"preview", {"/p", std::to_string(host)}, kTitle, host, SIGTERM},
  };
  const std::string stored = e2e::SettingsRegistry("\"ShowFPS\"=dword:00000001\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::Program program(c.arguments, stored);
    ASSERT_EQ(display.WaitForWindows(c.title, 1, kStartMs, c.parent).size(), 1u);
    kill(program.pid(), c.signal);
    EXPECT_EQ(program.WaitForExit(kExitMs), 0);
    std::ifstream file(program.registryPath());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()), stored);
  }
  XDestroyWindow(display.get(), host);
  XSync(display.get(), False);
}

// The root window is no preview host: the program refuses it and ends, drawing nothing.
TEST_F(ShellEndToEnd, PreviewOnTheRootWindowIsRefused) {
  e2e::Program program({"/p", std::to_string(DefaultRootWindow(display.get()))});
  EXPECT_EQ(program.WaitForExit(kStartMs), 0);
  EXPECT_TRUE(display.FindWindows(kTitle).empty());
  EXPECT_TRUE(display.FindWindows(kTitle, DefaultRootWindow(display.get())).empty());
}

// ---- Several monitors (run under the dummy X server with three heads side by side) ----

TEST(Monitors, OneTopmostWindowPerMonitorEndedByAKeyOrAClick) {
  e2e::Display display;
  ASSERT_NE(display.get(), nullptr);
  for (const char* input : {"key", "click"}) {
    display.MovePointer(320, 240);
    e2e::Program program({"/s"}, e2e::SettingsRegistry("\"ShowTime\"=dword:00000002\n"));
    auto windows = display.WaitForWindows(kTitle, 3, kStartMs);
    ASSERT_EQ(windows.size(), 3u);
    Window main = 0;
    int covered[3] = {0, 0, 0};
    for (Window w : windows) {
      XWindowAttributes a = display.Attributes(w);
      EXPECT_TRUE(a.override_redirect) << "not above everything";
      EXPECT_EQ(a.width, 640);
      EXPECT_EQ(a.height, 480);
      EXPECT_EQ(a.y, 0);
      if (a.x % 640 == 0 && a.x / 640 < 3) covered[a.x / 640] += 1;
      if (a.x == 0) main = w;
    }
    EXPECT_EQ(covered[0] + covered[1] + covered[2], 3);
    EXPECT_TRUE(covered[0] && covered[1] && covered[2]);
    ASSERT_NE(main, 0u);
    for (Window w : windows) {
      if (w != main) {
        EXPECT_EQ(display.TransientFor(w), main) << "not owned by the first window";
      }
    }
    // Only the first window renders (the clock shows there); the others stay black.
    EXPECT_TRUE(WaitForGlyphs(display, main, 0, 0, 640, 480, kStartMs));
    for (Window w : windows) {
      if (w == main) continue;
      std::vector<uint32_t> pixels = display.Capture(w, 0, 0, 640, 480);
      int lit = 0;
      for (uint32_t p : pixels) lit += p != 0;
      EXPECT_EQ(lit, 0);
    }
    display.MovePointer(900, 200);
    EXPECT_TRUE(e2e::WaitUntil([&] { return display.CursorHidden(); }, kExitMs));
    EXPECT_TRUE(program.Running());
    if (std::string(input) == "key") {
      display.PressKey("Escape");
    } else {
      display.Click(1);
    }
    EXPECT_EQ(program.WaitForExit(kExitMs), 0) << input;
  }
}

}  // namespace
